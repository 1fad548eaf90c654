#include "platform/settings_file/temporary_file.hpp"

#include <random>

namespace varnel::platform {
namespace {

// A temporary file is named after the settings file, then a random part and
// the checksum of its whole content: "VARNEL.INI.new-k3x9q0zp.1c2b3a4d". The
// checksum tells a complete leftover (a kill after its flush) from a torn one.
constexpr std::string_view temporaryMark = ".new-";
constexpr std::size_t randomLength = 8;
constexpr std::size_t checksumLength = 8;

// How many random names a write tries: one is taken only by another write's
// temporary file, so running out of them means something else is wrong.
constexpr int maxNames = 100;

std::string randomPart()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::minstd_rand random(std::random_device{}());
    std::string text(randomLength, 'x');
    for (char& c : text)
        c = letters[random() % (sizeof letters - 1)];
    return text;
}

} // namespace

std::string temporaryPrefix(const PathParts& parts)
{
    return std::string(profile_file::temporaryLead()) + parts.name + std::string(temporaryMark);
}

std::optional<std::string> recordedChecksum(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix))
        return std::nullopt;
    name.remove_prefix(prefix.size());
    if (name.size() != randomLength + 1 + checksumLength || name[randomLength] != '.')
        return std::nullopt;
    return std::string(name.substr(randomLength + 1));
}

bool isLeftoverName(std::string_view name, std::string_view prefix)
{
    return name.starts_with(prefix)
        && (name.size() == prefix.size() + randomLength || recordedChecksum(name, prefix).has_value());
}

std::string checksumText(std::uint32_t checksum)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(checksumLength, '0');
    for (std::size_t i = checksumLength; i-- > 0; checksum >>= 4)
        text[i] = digits[checksum & 0xF];
    return text;
}

std::uint32_t contentChecksum(std::string_view bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

std::string temporaryFileName(const std::string& settingsName, const std::string& letters, std::string_view bytes)
{
    return temporaryPrefix({"", settingsName}) + letters + "." + checksumText(contentChecksum(bytes));
}

ReplaceOutcome replaceWith(
    const std::string& target, std::string_view bytes, const ProfileFileContent* existing, ProfileFileVersion& written)
{
    const PathParts parts = splitPath(target, profile_file::pathSeparators());
    for (int attempt = 0; attempt < maxNames; ++attempt) {
        const std::string temporary = parts.directory + temporaryFileName(parts.name, randomPart(), bytes);
        const TemporaryWrite made = profile_file::writeTemporary(temporary, bytes, existing);
        if (made.outcome == TemporaryOutcome::nameTaken)
            continue;
        if (made.outcome == TemporaryOutcome::failed)
            return ReplaceOutcome::failed;
        written = made.version;
        return profile_file::replace(temporary, target, existing);
    }
    return ReplaceOutcome::failed;
}

} // namespace varnel::platform
