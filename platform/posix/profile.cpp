#include "platform/profile.hpp"
#include "platform/console.hpp"
#include "platform/path.hpp"
#include "platform/posix/profile_file.hpp"
#include "platform/posix/profile_replace.hpp"
#include "platform/profile_cache.hpp"
#include "profile/encoding.hpp"
#include "profile/index.hpp"
#include "profile/lines.hpp"
#include "profile/update.hpp"

namespace varnel::platform {

using profile::Index;
using profile_file::FileVersion;
using profile_file::ReadOutcome;
using profile_file::ReadResult;

namespace {

// How long a write waits for the settings directory's lock. Anyone who may
// read the directory can take it, so the wait is bounded and, once it has
// run out, not waited again by this run.
constexpr std::chrono::milliseconds lockWait{5000};

// How often a write is computed again when another program saved the file
// while it was being written.
constexpr int maxAttempts = 20;

} // namespace

// The parse of the file last read, and what this run learnt of its lock.
struct SystemProfile::Cache : ProfileCache<FileVersion> {
    // Another program kept the settings directory locked past the wait.
    bool lockWaitRanOut = false;

    const Index* lookUp(const std::string& path)
    {
        return ProfileCache::lookUp(path, profile_file::versionOf, [](const std::string& name) -> std::optional<Read> {
            ReadResult file = profile_file::readWholeFile(name);
            if (file.outcome != ReadOutcome::read)
                return std::nullopt;
            return Read{file.content.version, std::move(file.content.bytes)};
        });
    }
};

SystemProfile::SystemProfile() : m_cache(std::make_unique<Cache>()) { }

SystemProfile::~SystemProfile() = default;

void SystemProfile::beginReadRun() { m_cache->beginReadRun(); }

void SystemProfile::endReadRun() { m_cache->endReadRun(); }

std::string SystemProfile::read(
    std::string_view fileName, std::string_view section, std::string_view key, std::string_view defaultValue)
{
    const Index* index = m_cache->lookUp(hostPath(fileName));
    std::optional<std::string> value = index ? index->find(section, key) : std::nullopt;
    return value ? std::move(*value) : std::string(defaultValue);
}

bool SystemProfile::write(
    std::string_view fileName, std::string_view section, std::string_view key, std::string_view value)
{
    endReadRun();
    if (!profile::namesWritable(section, key))
        return false;
    // A run writes back every configured name as it was read: when the parse
    // of the unchanged file already reads the new value, the write would be a
    // no-op, so it costs one stat instead of a lock and a fresh read. Only
    // for values a read gives back whole.
    const std::string wanted(profile::writeForm(value));
    if (const Index* index = m_cache->lookUp(hostPath(fileName)); index && wanted.size() < profile::maxValueLength) {
        const std::optional<std::string> current = index->find(section, key);
        if (current && *current == wanted)
            return true;
    }
    const std::optional<std::string> target = profile_file::resolveLinks(hostPath(fileName));
    if (!target)
        return false;
    // Held from reading the file to renaming the new one over it, so a
    // second writer starts from this write's result.
    const profile_file::DirectoryLock lock(
        profile_file::directoryOf(*target), m_cache->lockWaitRanOut ? std::chrono::milliseconds(0) : lockWait);
    if (lock.waitRanOut() && !m_cache->lockWaitRanOut) {
        m_cache->lockWaitRanOut = true;
        printErrorLine("Varnel: the settings are written without waiting for the lock of the folder of " + *target
            + ": " + lock.holder());
    }
    m_cache->forget();
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        const ReadResult file = profile_file::readWholeFile(*target);
        if (file.outcome == ReadOutcome::failed)
            return false;
        const bool exists = file.outcome == ReadOutcome::read;
        if (exists && !profile_file::mayWrite(*target, file.content))
            return false;
        const profile::FileUpdate update = profile::fileUpdate(file.content.bytes, section, key, value);
        if (!update.possible)
            return false;
        if (!update.bytes)
            return true; // already holds that value: nothing to write, nothing to flush
        switch (profile_file::replaceAtomically(*target, *update.bytes, exists ? &file.content : nullptr, lock)) {
        case profile_file::ReplaceOutcome::replaced:
            return true;
        case profile_file::ReplaceOutcome::failed:
            return false;
        case profile_file::ReplaceOutcome::moved:
            break; // saved by another program meanwhile: computed again from its save
        }
    }
    return false;
}

} // namespace varnel::platform
