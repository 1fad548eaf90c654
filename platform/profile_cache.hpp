#pragma once

#include "platform/profile_files.hpp"
#include "profile/encoding.hpp"
#include "profile/index.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace varnel::platform {

// One parse of the settings file last read, valid while the file on disk
// keeps the same version: a run reads some sixty keys of one file. It also
// counts the file's generations: a new one begins whenever the file is found
// at a version that this program did not make from the one it knew, so a
// write meant to change nothing can tell whether it would go into the text
// its value was read from.
class ProfileCache {
public:
    // Within a run of reads the file is looked at by the run's first read
    // only; a write ends the run.
    void beginReadRun()
    {
        m_inReadRun = true;
        m_checkedInRun = false;
    }
    void endReadRun()
    {
        m_inReadRun = false;
        m_checkedInRun = false;
    }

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
    [[nodiscard]] std::optional<std::uint32_t> checksumSeen(const std::string& path) const
    {
        return m_known && path == m_path ? m_checksum : std::nullopt;
    }

    // This program replaced `path` at version `before` (nullptr: created it),
    // whose bytes had the checksum `beforeChecksum`, by `after` with
    // `afterChecksum`. Made into the version last seen, it continues that
    // version's generation; made into another, it begins a new one.
    void wrote(const std::string& path, const ProfileFileVersion* before, std::uint32_t beforeChecksum,
        const ProfileFileVersion& after, std::uint32_t afterChecksum)
    {
        const bool sameAsSeen
            = before ? m_version && *m_version == *before && m_checksum == beforeChecksum : !m_version;
        const bool continues = m_known && path == m_path && sameAsSeen;
        m_index.reset();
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
        const std::uint32_t checksum = contentChecksum(file.content.bytes);
        see(path, file.content.version, file.content.version != *now || (m_checksum && *m_checksum != checksum));
        m_checksum = checksum;
        m_encoding = profile::encodingOf(file.content.bytes);
        m_index.emplace(profile::fileText(std::move(file.content.bytes)));
        return &*m_index;
    }

private:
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
    std::optional<std::uint32_t> m_checksum;
    std::uint64_t m_generation = 0;
    std::optional<profile::Index> m_index;
    profile::Encoding m_encoding = profile::Encoding::bytes;
    bool m_inReadRun = false;
    bool m_checkedInRun = false;
};

} // namespace varnel::platform
