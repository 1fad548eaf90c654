#pragma once

#include "platform/settings_file/profile_files.hpp"
#include "profile/encoding.hpp"
#include "profile/index.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace varnel::platform {

// One parse of the settings file last read, valid while the file on disk
// keeps the same version: a start reads every key from one file. It also
// counts the file's generations: a new one begins whenever the file is found
// at a version that this program did not make from the one it knew, so a
// write meant to change nothing can tell whether it would go into the text
// its value was read from.
class ProfileCache {
public:
    // Within a run of reads the file is looked at by the run's first read
    // only, and by the first read after a write (lookAgain, wrote).
    // Runs may nest: the outermost one counts.
    void beginReadRun()
    {
        if (m_readRunDepth++ == 0)
            m_checkedInRun = false;
        m_inReadRun = true;
    }
    void endReadRun()
    {
        if (m_readRunDepth > 0 && --m_readRunDepth > 0)
            return;
        m_inReadRun = false;
        m_checkedInRun = false;
    }
    void lookAgain() { m_checkedInRun = false; }

    // Drops the parse, so the next lookUp reads the file again; the version
    // known stays, with its generation.
    void forget() { m_index.reset(); }

    // The encoding of the file parsed (a UTF-16 file's text is held as UTF-8).
    [[nodiscard]] profile::Encoding encoding() const { return m_encoding; }

    // The generation of the version of `path` last seen, counted from 1; 0
    // when another file was seen last.
    [[nodiscard]] std::uint64_t generation(const std::string& path) const
    {
        return m_known && path == m_path ? m_generation : 0;
    }

    // The version of `path` last seen (nullopt inside: there was no file);
    // nullopt when another file was seen last.
    [[nodiscard]] std::optional<std::optional<ProfileFileVersion>> versionSeen(const std::string& path) const
    {
        if (!m_known || path != m_path)
            return std::nullopt;
        return m_version;
    }

    // The parse held for `path`, without looking at the disk.
    [[nodiscard]] const profile::Index* held(const std::string& path) const
    {
        return m_index && path == m_path ? &*m_index : nullptr;
    }

    // The checksum of the bytes of the version last seen, when they were read.
    [[nodiscard]] std::optional<std::uint64_t> checksumSeen(const std::string& path) const
    {
        return m_known && path == m_path ? m_checksum : std::nullopt;
    }

    // This program replaced `path` at version `before` (nullptr: created it),
    // whose bytes had the checksum `beforeChecksum`, by `after` with
    // `afterChecksum`. Made into the version last seen, it continues that
    // version's generation; made into another, it begins a new one.
    void wrote(const std::string& path, const ProfileFileVersion* before, std::uint64_t beforeChecksum,
        const ProfileFileVersion& after, std::uint64_t afterChecksum)
    {
        const bool sameAsSeen
            = before ? m_version && *m_version == *before && m_checksum == beforeChecksum : !m_version;
        const bool continues = m_known && path == m_path && sameAsSeen;
        // The parse is gone with the write: the next read looks again.
        m_index.reset();
        m_checkedInRun = false;
        see(path, after, !continues);
        m_checksum = afterChecksum;
    }

    // The parse of the file at `path`, or nullptr when there is none (no
    // such file, or it cannot be read). `read(path)` gives its
    // ProfileFileRead; `recover(path)`, called when no file is there, whether
    // it has brought one back.
    template <class Read, class Recover>
    const profile::Index* lookUp(const std::string& path, Read read, Recover recover)
    {
        if (m_inReadRun && m_checkedInRun && path == m_path)
            return held(path);
        m_checkedInRun = m_inReadRun;
        // Nothing is known yet, as at a start: the read's own look at the
        // file it opened tells its version, and a look before it would only
        // repeat that.
        if (!m_known)
            return firstLookUp(path, read, recover);
        std::optional<ProfileFileVersion> now = profile_file::versionOf(path);
        if (!now && recover(path))
            now = profile_file::versionOf(path);
        const bool sameVersion = m_known && path == m_path && now == m_version;
        if (sameVersion && m_index)
            return &*m_index;
        m_index.reset();
        if (!sameVersion) {
            see(path, now, true);
            m_checksum.reset();
        }
        if (!now)
            return nullptr;
        ProfileFileRead file = read(path);
        if (file.outcome != ProfileReadOutcome::read)
            return nullptr;
        // A save in place can keep the size and, within the clock's
        // granularity, the time: the bytes tell.
        const std::uint64_t checksum = versionChecksum(file.content.bytes);
        const bool changed = file.content.version != *now || (m_checksum && *m_checksum != checksum);
        return keep(path, std::move(file), checksum, changed);
    }

private:
    template <class Read, class Recover>
    const profile::Index* firstLookUp(const std::string& path, Read read, Recover recover)
    {
        ProfileFileRead file = read(path);
        if (file.outcome == ProfileReadOutcome::missing && recover(path))
            file = read(path);
        if (file.outcome != ProfileReadOutcome::read) {
            // Seen, but not read: its version, if there is a file at all.
            see(path, file.outcome == ProfileReadOutcome::missing ? std::nullopt : profile_file::versionOf(path), true);
            return nullptr;
        }
        const std::uint64_t checksum = versionChecksum(file.content.bytes);
        return keep(path, std::move(file), checksum, true);
    }

    // The parse of `file`, read from `path`, as the version last seen.
    const profile::Index* keep(
        const std::string& path, ProfileFileRead file, std::uint64_t checksum, bool newGeneration)
    {
        m_checksum = checksum;
        see(path, file.content.version, newGeneration);
        m_encoding = profile::encodingOf(file.content.bytes);
        m_index.emplace(profile::fileText(std::move(file.content.bytes)));
        return &*m_index;
    }

    void see(const std::string& path, const std::optional<ProfileFileVersion>& version, bool newGeneration)
    {
        if (newGeneration)
            ++m_generation;
        m_known = true;
        m_path = path;
        m_version = version;
    }

    std::string m_path;
    bool m_known = false;
    std::optional<ProfileFileVersion> m_version;
    std::optional<std::uint64_t> m_checksum;
    std::uint64_t m_generation = 0;
    std::optional<profile::Index> m_index;
    profile::Encoding m_encoding = profile::Encoding::bytes;
    bool m_inReadRun = false;
    bool m_checkedInRun = false;
    int m_readRunDepth = 0;
};

} // namespace varnel::platform
