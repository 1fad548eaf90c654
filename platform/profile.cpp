#include "platform/profile.hpp"

#include "platform/console.hpp"
#include "platform/path.hpp"
#include "platform/profile_cache.hpp"
#include "platform/profile_files.hpp"
#include "profile/encoding.hpp"
#include "profile/index.hpp"
#include "profile/lines.hpp"
#include "profile/update.hpp"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <thread>

namespace varnel::platform {

using profile::Index;

namespace {

// How long a write waits for the settings file's lock, and a read for a
// program that has the file open for writing (an editor saving in place).
// Anyone may hold either, so each wait is bounded and, once it has run out,
// not waited again by this run.
constexpr std::chrono::milliseconds lockWait{5000};
constexpr std::chrono::milliseconds writerWait{5000};
constexpr std::chrono::milliseconds writerPoll{10};

// How often a write is computed again when another program saved the file
// between our read and our replace. Each round costs a flush to the device
// (up to some 100 ms on a slow disk), so ten keep a file that another program
// rewrites without pause from holding a scheduled run for longer than about
// the other bounded waits; a person's saves come seconds apart, so the second
// round nearly always succeeds.
constexpr int maxAttempts = 10;

// A temporary file is named after the settings file, then a random part and
// the checksum of its whole content: "VARNEL.INI.new-k3x9q0zp.1c2b3a4d". The
// checksum tells a complete leftover (a kill after its flush) from a torn one.
constexpr std::string_view temporaryMark = ".new-";
constexpr std::size_t randomLength = 8;
constexpr std::size_t checksumLength = 8;

std::string hexOf(std::uint32_t value)
{
    static const char digits[] = "0123456789abcdef";
    std::string text(checksumLength, '0');
    for (std::size_t i = checksumLength; i-- > 0; value >>= 4)
        text[i] = digits[value & 0xF];
    return text;
}

std::string randomPart()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::minstd_rand random(std::random_device{}());
    std::string text(randomLength, 'x');
    for (char& c : text)
        c = letters[random() % (sizeof letters - 1)];
    return text;
}

std::string temporaryPrefix(const PathParts& parts)
{
    return std::string(profile_file::temporaryLead()) + parts.name + std::string(temporaryMark);
}

// The checksum a leftover's name records; nullopt for a name of another
// form (an older program's leftover holds none and is never put back).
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

// Whether `file` (nullptr: there was none) is the version `known`.
bool sameVersion(const ProfileFileVersion* file, const std::optional<ProfileFileVersion>& known)
{
    return file ? known && *known == *file : !known;
}

} // namespace

// The files this program changes, the parse of the file last read, and what
// this run learnt of its waits.
struct SystemProfile::State {
    ProfileCache cache;
    bool lockWaitRanOut = false;
    bool writerWaitRanOut = false;
    // Keys already said to hold a name the program cannot hold.
    std::set<std::string> reportedKeys;
    // The file name last asked for, and its path: a start asks for one
    // file some eighty times.
    std::string lastFileName;
    std::string lastPath;

    const std::string& pathOf(std::string_view fileName)
    {
        if (lastPath.empty() || fileName != lastFileName) {
            lastFileName = fileName;
            lastPath = hostPath(fileName);
        }
        return lastPath;
    }

    const Index* lookUp(const std::string& path)
    {
        return cache.lookUp(
            path, [this](const std::string& name) { return read(name); },
            [this](const std::string& name) { return recoverIfMissing(name); });
    }

    // The whole file once no other program has it open for writing: an
    // editor saving in place has an empty or half-written file on disk.
    ProfileFileRead read(const std::string& path)
    {
        const auto deadline = std::chrono::steady_clock::now() + writerWait;
        for (;;) {
            ProfileFileRead file = profile_file::readWholeFile(path, Writers::refused);
            if (file.outcome != ProfileReadOutcome::beingWritten)
                return file;
            if (writerWaitRanOut || std::chrono::steady_clock::now() >= deadline) {
                if (!writerWaitRanOut)
                    printErrorLine("Varnel: another program has kept " + path
                        + " open for writing for 5 seconds; the settings are read as they stand");
                writerWaitRanOut = true;
                return profile_file::readWholeFile(path, Writers::ignored);
            }
            std::this_thread::sleep_for(writerPoll);
        }
    }

    std::unique_ptr<ProfileLock> lock(const std::string& target)
    {
        std::unique_ptr<ProfileLock> held
            = profile_file::lockSettings(target, lockWaitRanOut ? std::chrono::milliseconds(0) : lockWait);
        if (held->waitRanOut() && !lockWaitRanOut) {
            lockWaitRanOut = true;
            printErrorLine("Varnel: the settings are written without waiting for the lock of " + held->whatHeldIt());
        }
        return held;
    }

    // A missing settings file whose complete new version a killed writer
    // left beside it gets that version back; true when it has.
    bool recoverIfMissing(const std::string& path)
    {
        const std::optional<std::string> target = profile_file::writeTarget(path);
        if (!target)
            return false;
        const PathParts parts = splitPath(*target, profile_file::pathSeparators());
        if (profile_file::namesStartingWith(parts.directory, temporaryPrefix(parts)).empty())
            return false;
        const std::unique_ptr<ProfileLock> held = lock(*target);
        if (held->held())
            settleLeftovers(*target);
        return profile_file::versionOf(path).has_value();
    }

    // Temporary files that a killed writer left behind. Only while the lock
    // is held: no other writer is between making and placing one then. They
    // are deleted only while the settings file exists; when it is missing,
    // the newest complete one is put back under its name first.
    void settleLeftovers(const std::string& target)
    {
        const PathParts parts = splitPath(target, profile_file::pathSeparators());
        const std::string prefix = temporaryPrefix(parts);
        std::vector<std::string> leftovers = profile_file::namesStartingWith(parts.directory, prefix);
        std::erase_if(leftovers, [&](const std::string& name) { return !isLeftoverName(name, prefix); });
        if (leftovers.empty())
            return;
        if (!profile_file::versionOf(target))
            putBackNewestComplete(target, parts, prefix, leftovers);
        if (!profile_file::versionOf(target))
            return;
        for (const std::string& name : leftovers)
            profile_file::removeFile(parts.directory + name);
    }

    void putBackNewestComplete(const std::string& target, const PathParts& parts, const std::string& prefix,
        std::vector<std::string>& leftovers)
    {
        std::optional<std::pair<ProfileFileVersion, std::string>> newest;
        for (const std::string& name : leftovers) {
            const std::optional<std::string> recorded = recordedChecksum(name, prefix);
            if (!recorded)
                continue;
            const ProfileFileRead file = profile_file::readWholeFile(parts.directory + name, Writers::ignored);
            if (file.outcome != ProfileReadOutcome::read || hexOf(contentChecksum(file.content.bytes)) != *recorded)
                continue;
            const auto time = [](const ProfileFileVersion& v) { return std::pair(v.modifiedTime, v.modifiedFraction); };
            if (!newest || time(file.content.version) > time(newest->first))
                newest.emplace(file.content.version, name);
        }
        if (newest && profile_file::renameToFreeName(parts.directory + newest->second, target)) {
            printErrorLine(
                "Varnel: " + target + " was missing; its last complete version, left by a stopped write, is back");
            std::erase(leftovers, newest->second);
        }
    }

    // Writes `bytes` to a new temporary file and puts it in the target's place.
    ReplaceOutcome replaceWith(const std::string& target, std::string_view bytes, const ProfileFileContent* existing,
        ProfileFileVersion& written)
    {
        const PathParts parts = splitPath(target, profile_file::pathSeparators());
        for (int attempt = 0; attempt < 100; ++attempt) {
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

    // The value of `key` in the parse at hand, as the program holds it: where
    // the program's texts are not Unicode, a Unicode file's names and value
    // are converted. `inexact` (when given) tells whether the value held
    // characters the program cannot hold, which came out as ones no name
    // holds.
    std::optional<std::string> valueOf(
        const Index& index, std::string_view section, std::string_view key, bool* inexact = nullptr) const
    {
        const profile::TextConversion* conversion = profile_file::textConversion();
        if (!conversion || !profile::isUnicode(cache.encoding()))
            return index.find(section, key);
        const std::optional<std::string> value = index.find(conversion->unicodeOf(section), conversion->unicodeOf(key));
        if (!value)
            return std::nullopt;
        std::string text = conversion->programTextOf(*value);
        if (inexact)
            *inexact = conversion->unicodeOf(text) != *value;
        return text;
    }

    // The value the file would read after the write, when the parse at hand
    // already reads it: then writing would change nothing. Compared the way
    // the program reads it, so writing back a value that lost characters the
    // program cannot hold leaves the file as it stands.
    bool alreadyReads(const Index* index, std::string_view section, std::string_view key, std::string_view value) const
    {
        if (!index)
            return false;
        const std::string wanted(profile::writeForm(value));
        // Only for values a read gives back whole.
        if (wanted.size() >= profile::maxValueLength)
            return false;
        const std::optional<std::string> current = valueOf(*index, section, key);
        return current && *current == wanted;
    }

    // `basis`: the generation a write-back must go into; nullopt for a write
    // that starts from whatever the file on disk holds.
    bool write(const std::string& path, std::string_view section, std::string_view key, std::string_view value,
        std::optional<std::uint64_t> basis)
    {
        cache.lookAgain();
        if (!profile::namesWritable(section, key))
            return false;
        if (basis && *basis != cache.generation(path))
            return false; // the file has changed since the value was read
        // A run writes back every configured name as it was read: when the
        // parse already reads the new value the write would change nothing.
        // A write-back asks the parse of its own version, without a look at
        // the disk; any other write looks once, instead of locking and
        // reading afresh.
        if (alreadyReads(basis ? cache.held(path) : lookUp(path), section, key, value))
            return true;
        const std::optional<std::optional<ProfileFileVersion>> basisVersion = cache.versionSeen(path);
        const std::optional<std::uint64_t> basisChecksum = cache.checksumSeen(path);
        if (basis && !basisVersion)
            return false;
        const std::optional<std::string> target = profile_file::writeTarget(path);
        if (!target)
            return false;
        // Held from reading the file to putting the new one in its place, so
        // a second writer starts from this write's result.
        const std::unique_ptr<ProfileLock> held = lock(*target);
        if (held->held())
            settleLeftovers(*target);
        cache.forget();
        for (int attempt = 0; attempt < maxAttempts; ++attempt) {
            const ProfileFileRead file = read(*target);
            if (file.outcome == ProfileReadOutcome::failed)
                return false;
            const bool exists = file.outcome == ProfileReadOutcome::read;
            const ProfileFileVersion* before = exists ? &file.content.version : nullptr;
            const std::uint64_t checksum = versionChecksum(file.content.bytes);
            if (basis && (!sameVersion(before, *basisVersion) || (before && basisChecksum != checksum)))
                return false; // saved by another program since the value was read
            if (exists && !profile_file::mayWrite(*target, file.content))
                return false;
            const profile::FileUpdate update
                = profile::fileUpdate(file.content.bytes, section, key, value, profile_file::textConversion());
            if (!update.possible)
                return false;
            if (!update.bytes)
                return true; // already holds that value: nothing to write, nothing to flush
            ProfileFileVersion written;
            switch (replaceWith(*target, *update.bytes, exists ? &file.content : nullptr, written)) {
            case ReplaceOutcome::replaced:
                cache.wrote(path, before, checksum, written, versionChecksum(*update.bytes));
                return true;
            case ReplaceOutcome::failed:
                return false;
            case ReplaceOutcome::moved:
                if (basis)
                    return false;
                break; // saved by another program meanwhile: computed again from its save
            }
        }
        return false;
    }
};

std::uint32_t contentChecksum(std::string_view bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

std::uint64_t versionChecksum(std::string_view bytes)
{
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;
    const auto mix = [](std::uint64_t hash, std::uint64_t word) {
        hash ^= word;
        // The rotation brings the high bits down, where the next
        // multiplication spreads them over the whole word again.
        return ((hash << 29) | (hash >> 35)) * multiplier;
    };
    std::uint64_t hash = multiplier;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + at, 8);
        hash = mix(hash, word);
    }
    std::uint64_t last = 0;
    if (at < bytes.size())
        std::memcpy(&last, bytes.data() + at, bytes.size() - at);
    hash = mix(hash, last);
    // The length last: the tail's zero padding cannot stand for it.
    hash = mix(hash, bytes.size());
    return hash ^ (hash >> 32);
}

std::string temporaryFileName(const std::string& settingsName, const std::string& letters, std::string_view bytes)
{
    return temporaryPrefix({"", settingsName}) + letters + "." + hexOf(contentChecksum(bytes));
}

PathParts splitPath(const std::string& path, std::string_view separators)
{
    const std::size_t separator = path.find_last_of(separators);
    if (separator == std::string::npos)
        return {"", path};
    return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

bool profile_file::stillTheVersion(const std::string& path, const ProfileFileContent& expected)
{
    const ProfileFileRead now = readWholeFile(path, Writers::ignored);
    return now.outcome == ProfileReadOutcome::read && now.content.version == expected.version
        && now.content.bytes == expected.bytes;
}

SystemProfile::SystemProfile() : m_state(std::make_unique<State>()) { }

SystemProfile::~SystemProfile() = default;

void SystemProfile::beginReadRun() { m_state->cache.beginReadRun(); }

void SystemProfile::endReadRun() { m_state->cache.endReadRun(); }

std::string SystemProfile::read(
    std::string_view fileName, std::string_view section, std::string_view key, std::string_view defaultValue)
{
    const Index* index = m_state->lookUp(m_state->pathOf(fileName));
    if (!index)
        return std::string(defaultValue);
    bool inexact = false;
    std::optional<std::string> value = m_state->valueOf(*index, section, key, &inexact);
    if (!value)
        return std::string(defaultValue);
    // Only a program whose texts are not Unicode loses characters: Windows,
    // in the ANSI code page. Said once for each key.
    if (inexact && m_state->reportedKeys.insert(std::string(section) + "/" + std::string(key)).second)
        printErrorLine("Varnel: " + std::string(key) + " of [" + std::string(section) + "] in " + std::string(fileName)
            + " holds characters that the ANSI code page cannot hold (" + *value
            + "); no file by that name can be opened, and the line is kept as it stands");
    return std::move(*value);
}

std::optional<Profile::Text> SystemProfile::text(std::string_view fileName)
{
    const Index* index = m_state->lookUp(m_state->pathOf(fileName));
    if (!index)
        return std::nullopt;
    Text text{index->content(), {}};
    for (const Index::SectionText& section : index->sections())
        text.sections.push_back({section.name, section.body});
    return text;
}

bool SystemProfile::write(
    std::string_view fileName, std::string_view section, std::string_view key, std::string_view value)
{
    return m_state->write(m_state->pathOf(fileName), section, key, value, std::nullopt);
}

Profile::ReadMark SystemProfile::readMark(std::string_view fileName)
{
    const std::string& path = m_state->pathOf(fileName);
    (void)m_state->lookUp(path);
    return {m_state->cache.generation(path)};
}

bool SystemProfile::writeBack(const ReadMark& mark, std::string_view fileName, std::string_view section,
    std::string_view key, std::string_view value)
{
    return m_state->write(m_state->pathOf(fileName), section, key, value, mark.generation);
}

} // namespace varnel::platform
