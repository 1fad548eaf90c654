#include "platform/profile.hpp"
#include "platform/path.hpp"
#include "platform/posix/profile_file.hpp"
#include "platform/posix/profile_replace.hpp"
#include "profile/index.hpp"
#include "profile/lines.hpp"
#include "profile/update.hpp"

namespace varnel::platform {

using profile::ProfileIndex;
using profile_file::FileVersion;
using profile_file::ReadOutcome;
using profile_file::ReadResult;

// One parse of the file last read, valid while the file on disk keeps the
// same version. A run reads some sixty keys of one file.
struct SystemProfile::Cache {
    std::string path;
    FileVersion version;
    std::optional<ProfileIndex> index;

    // Within a run of reads the file was looked at by the run's first read.
    bool inReadRun = false;
    bool checkedInRun = false;

    const ProfileIndex* lookUp(const std::string& wanted)
    {
        if (inReadRun && checkedInRun && wanted == path)
            return index ? &*index : nullptr;
        checkedInRun = inReadRun;
        const std::optional<FileVersion> now = profile_file::versionOf(wanted);
        if (!now) {
            index.reset();
            path = wanted;
            return nullptr;
        }
        if (!index || wanted != path || *now != version) {
            ReadResult file = profile_file::readWholeFile(wanted);
            if (file.outcome != ReadOutcome::read) {
                index.reset();
                path = wanted;
                return nullptr;
            }
            path = wanted;
            version = file.content.version;
            index.emplace(file.content.bytes);
        }
        return &*index;
    }
};

SystemProfile::SystemProfile() : m_cache(std::make_unique<Cache>()) { }

SystemProfile::~SystemProfile() = default;

void SystemProfile::beginReadRun()
{
    m_cache->inReadRun = true;
    m_cache->checkedInRun = false;
}

void SystemProfile::endReadRun()
{
    m_cache->inReadRun = false;
    m_cache->checkedInRun = false;
}

std::string SystemProfile::read(
    std::string_view fileName, std::string_view section, std::string_view key, std::string_view defaultValue)
{
    const ProfileIndex* index = m_cache->lookUp(hostPath(fileName));
    std::optional<std::string> value = index ? index->find(section, key) : std::nullopt;
    return value ? std::move(*value) : std::string(defaultValue);
}

bool SystemProfile::write(
    std::string_view fileName, std::string_view section, std::string_view key, std::string_view value)
{
    endReadRun();
    if (!profile::profileNamesWritable(section, key))
        return false;
    // A run writes back every configured name as it was read: when the parse
    // of the unchanged file already reads the new value, the write would be a
    // no-op, so it costs one stat instead of a lock and a fresh read.
    if (const ProfileIndex* index = m_cache->lookUp(hostPath(fileName))) {
        const std::optional<std::string> current = index->find(section, key);
        if (current && *current == profile::profileReadForm(profile::profileWriteForm(value)))
            return true;
    }
    const std::optional<std::string> target = profile_file::resolveLinks(hostPath(fileName));
    if (!target)
        return false;
    // Held from reading the file to renaming the new one over it, so a
    // second writer starts from this write's result.
    const profile_file::DirectoryLock lock(profile_file::directoryOf(*target));
    const ReadResult file = profile_file::readWholeFile(*target);
    if (file.outcome == ReadOutcome::failed)
        return false;
    const bool exists = file.outcome == ReadOutcome::read;
    if (exists && !profile_file::mayWrite(*target, file.content))
        return false;
    const std::optional<std::string> updated = profile::profileUpdate(file.content.bytes, section, key, value);
    if (!updated)
        return true; // already holds that value: nothing to write, nothing to flush
    m_cache->index.reset();
    return profile_file::replaceAtomically(*target, *updated, exists ? &file.content : nullptr, lock);
}

} // namespace varnel::platform
