#include "platform/settings_file/key_write.hpp"

#include "platform/settings_file/temporary_file.hpp"
#include "profile/encoding.hpp"

namespace varnel::platform {
namespace {

// How often a write is computed again when another program saved the file
// between our read and our replace. Each round costs a flush to the device
// (up to some 100 ms on a slow disk), so ten keep a file that another program
// rewrites without pause from holding a scheduled run for longer than about
// the other bounded waits; a person's saves come seconds apart, so the second
// round nearly always succeeds.
constexpr int maxAttempts = 10;

enum class Round {
    done, // written, or the file holds the value already
    refused,
    savedMeanwhile,
};

// Whether `file` (nullptr: there was none) is the version `known`.
bool sameVersion(const ProfileFileVersion* file, const std::optional<ProfileFileVersion>& known)
{
    return file ? known && *known == *file : !known;
}

// Whether the file read, at `before` with `checksum`, is still the one the
// write-back's value was read from.
bool isBasis(const WriteBasis& basis, const ProfileFileVersion* before, std::uint64_t checksum)
{
    return sameVersion(before, basis.version) && (!before || basis.checksum == checksum);
}

Round writeRound(const KeyWrite& write, WriterWait& writers, ProfileCache& cache)
{
    const ProfileFileRead file = writers.read(write.target);
    // Only over a file read whole, or where there is none: a file that
    // could not be read is never replaced by one made without it.
    if (file.outcome != ProfileReadOutcome::read && file.outcome != ProfileReadOutcome::missing)
        return Round::refused;
    const bool exists = file.outcome == ProfileReadOutcome::read;
    const ProfileFileVersion* before = exists ? &file.content.version : nullptr;
    const std::uint64_t checksum = versionChecksum(file.content.bytes);
    if (write.basis && !isBasis(*write.basis, before, checksum))
        return Round::refused; // saved by another program since the value was read
    if (exists && !profile_file::mayWrite(write.target, file.content))
        return Round::refused;
    const profile::FileUpdate update = profile::fileUpdate(
        file.content.bytes, write.section, write.key, write.value, profile_file::textConversion());
    if (!update.possible)
        return Round::refused;
    if (!update.bytes)
        return Round::done; // already holds that value: nothing to write, nothing to flush
    ProfileFileVersion written;
    switch (replaceWith(write.target, *update.bytes, exists ? &file.content : nullptr, written)) {
    case ReplaceOutcome::replaced:
        cache.wrote(write.path, before, checksum, written, versionChecksum(*update.bytes));
        return Round::done;
    case ReplaceOutcome::failed:
        return Round::refused;
    case ReplaceOutcome::moved:
        // Saved by another program meanwhile: computed again from its save.
        return write.basis ? Round::refused : Round::savedMeanwhile;
    }
    return Round::refused;
}

} // namespace

bool writeKey(const KeyWrite& write, WriterWait& writers, ProfileCache& cache)
{
    for (int attempt = 0; attempt < maxAttempts; ++attempt) {
        switch (writeRound(write, writers, cache)) {
        case Round::done:
            return true;
        case Round::refused:
            return false;
        case Round::savedMeanwhile:
            break;
        }
    }
    return false;
}

} // namespace varnel::platform
