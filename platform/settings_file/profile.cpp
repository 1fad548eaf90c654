#include "platform/settings_file/profile.hpp"

#include "platform/console.hpp"
#include "platform/path.hpp"
#include "platform/settings_file/bounded_waits.hpp"
#include "platform/settings_file/key_write.hpp"
#include "platform/settings_file/leftovers.hpp"
#include "platform/settings_file/profile_cache.hpp"
#include "platform/settings_file/profile_files.hpp"
#include "platform/settings_file/value_reading.hpp"
#include "profile/index.hpp"
#include "profile/update.hpp"

#include <cstring>
#include <set>

namespace varnel::platform {

using profile::Index;

// The files this program changes, the parse of the file last read, and what
// this run learnt of its waits.
struct SystemProfile::State {
    ProfileCache cache;
    WriterWait writers;
    LockWait locks;
    // Keys already said to hold a name the program cannot hold.
    std::set<std::string> reportedKeys;
    // The file name last asked for, and its path: a start asks for the
    // same file for every key it reads.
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

    // Why the file last read could not be read, when it was there.
    std::string unreadPath;
    std::optional<std::string> unreadWhy;

    const Index* lookUp(const std::string& path)
    {
        return cache.lookUp(
            path,
            [this](const std::string& name) {
                ProfileFileRead file = writers.read(name);
                const bool there
                    = file.outcome == ProfileReadOutcome::held || file.outcome == ProfileReadOutcome::unreadable;
                unreadPath = name;
                unreadWhy = there ? std::optional(std::move(file.why)) : std::nullopt;
                return file;
            },
            [this](const std::string& name) { return recoverIfMissing(name, locks); });
    }

    // What a write-back into `path` must find on disk: the version last seen
    // and its checksum; nullopt when another file was seen last.
    std::optional<WriteBasis> basisOf(const std::string& path) const
    {
        const std::optional<std::optional<ProfileFileVersion>> version = cache.versionSeen(path);
        if (!version)
            return std::nullopt;
        return WriteBasis{*version, cache.checksumSeen(path)};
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
        if (alreadyReads(basis ? cache.held(path) : lookUp(path), cache.encoding(), section, key, value))
            return true;
        const std::optional<WriteBasis> writeBasis = basisOf(path);
        if (basis && !writeBasis)
            return false;
        const std::optional<std::string> target = profile_file::writeTarget(path);
        if (!target)
            return false;
        // Held from reading the file to putting the new one in its place, so
        // a second writer starts from this write's result.
        const std::unique_ptr<ProfileLock> held = locks.lock(*target);
        if (held->held())
            settleLeftovers(*target);
        cache.forget();
        return writeKey({path, *target, section, key, value, basis ? &*writeBasis : nullptr}, writers, cache);
    }
};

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
    std::optional<std::string> value = valueOf(*index, m_state->cache.encoding(), section, key, &inexact);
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

std::optional<std::string> SystemProfile::unreadable(std::string_view fileName)
{
    return m_state->unreadPath == m_state->pathOf(fileName) ? m_state->unreadWhy : std::nullopt;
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
