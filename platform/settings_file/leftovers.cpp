/*
 * Recovers a settings file from the temporary files of stopped writes and clears those files away.
 * A reader that finds no file enters through recoverIfMissing, which takes the lock and hands over
 * to settleLeftovers; a caller that already holds the lock can call the latter directly.
 * Completeness is judged by comparing the checksum recorded in a leftover's name with that of its
 * bytes.
 */
#include "platform/settings_file/leftovers.hpp"

#include "platform/console.hpp"
#include "platform/settings_file/temporary_file.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace varnel::platform {
namespace {

// The complete leftover, of those named in `leftovers`, written last; nullopt
// when none is complete.
std::optional<std::string> newestComplete(
    const PathParts& parts, const std::string& prefix, const std::vector<std::string>& leftovers)
{
    std::optional<std::pair<ProfileFileVersion, std::string>> newest;
    for (const std::string& name : leftovers) {
        const std::optional<std::string> recorded = recordedChecksum(name, prefix);
        if (!recorded)
            continue;
        const ProfileFileRead file = profile_file::readWholeFile(parts.directory + name, Writers::ignored);
        // A write cut short leaves bytes that don't match the name's checksum, so it is never a
        // candidate.
        if (file.outcome != ProfileReadOutcome::read || checksumText(contentChecksum(file.content.bytes)) != *recorded)
            continue;
        const auto time = [](const ProfileFileVersion& v) { return std::pair(v.modifiedTime, v.modifiedFraction); };
        // Seconds compare before the fraction, so (100, 5) beats (99, 900); on a tie the earlier
        // name in the list stays.
        if (!newest || time(file.content.version) > time(newest->first))
            newest.emplace(file.content.version, name);
    }
    if (!newest)
        return std::nullopt;
    return newest->second;
}

// Puts the newest complete leftover back under the missing `target`'s name,
// taking it out of `leftovers`.
void putBackNewestComplete(
    const std::string& target, const PathParts& parts, const std::string& prefix, std::vector<std::string>& leftovers)
{
    const std::optional<std::string> newest = newestComplete(parts, prefix, leftovers);
    // The rename takes only a free name, so a file saved there meanwhile is not overwritten.
    if (newest && profile_file::renameToFreeName(parts.directory + *newest, target)) {
        printErrorLine(
            "Varnel: " + target + " was missing; its last complete version, left by a stopped write, is back");
        std::erase(leftovers, *newest);
    }
}

} // namespace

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
    // Looked up again: if nothing could be put back, the leftovers stay on disk.
    if (!profile_file::versionOf(target))
        return;
    for (const std::string& name : leftovers)
        profile_file::removeFile(parts.directory + name);
}

bool recoverIfMissing(const std::string& path, LockWait& locks)
{
    const std::optional<std::string> target = profile_file::writeTarget(path);
    if (!target)
        return false;
    const PathParts parts = splitPath(*target, profile_file::pathSeparators());
    // Checked before locking, so a file that is simply absent costs no wait.
    if (profile_file::namesStartingWith(parts.directory, temporaryPrefix(parts)).empty())
        return false;
    const std::unique_ptr<ProfileLock> held = locks.lock(*target);
    // Without the lock, a matching name may be another writer's unfinished file.
    if (held->held())
        settleLeftovers(*target);
    // Also true when another program created the file meanwhile.
    return profile_file::versionOf(path).has_value();
}

} // namespace varnel::platform
