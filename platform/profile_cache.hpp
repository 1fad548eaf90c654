#pragma once

#include "profile/encoding.hpp"
#include "profile/index.hpp"

#include <optional>
#include <string>
#include <utility>

namespace varnel::platform {

// One parse of the settings file last read, valid while the file on disk
// keeps the same version: a run reads some sixty keys of one file. Each
// system says what tells one version from another and how a file is read.
template <class Version> class ProfileCache {
public:
    // A whole file as read: its version and its bytes.
    struct Read {
        Version version;
        std::string bytes;
    };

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

    // Drops the parse, so the next lookUp reads the file again.
    void forget() { m_index.reset(); }

    // The encoding of the file parsed (a UTF-16 file's text is held as UTF-8).
    [[nodiscard]] profile::Encoding encoding() const { return m_encoding; }

    // The parse of the file at `path`, or nullptr when there is none (no
    // such file, or it cannot be read). `versionOf(path)` gives the file's
    // version or nullopt; `readWhole(path)` its Read or nullopt.
    template <class VersionOf, class ReadWhole>
    const profile::Index* lookUp(const std::string& path, VersionOf versionOf, ReadWhole readWhole)
    {
        if (m_inReadRun && m_checkedInRun && path == m_path)
            return m_index ? &*m_index : nullptr;
        m_checkedInRun = m_inReadRun;
        const std::optional<Version> now = versionOf(path);
        if (now && m_index && path == m_path && *now == m_version)
            return &*m_index;
        m_path = path;
        m_index.reset();
        if (!now)
            return nullptr;
        std::optional<Read> file = readWhole(path);
        if (!file)
            return nullptr;
        m_version = std::move(file->version);
        m_encoding = profile::encodingOf(file->bytes);
        m_index.emplace(profile::fileText(std::move(file->bytes)));
        return &*m_index;
    }

private:
    std::string m_path;
    Version m_version{};
    std::optional<profile::Index> m_index;
    profile::Encoding m_encoding = profile::Encoding::bytes;
    bool m_inReadRun = false;
    bool m_checkedInRun = false;
};

} // namespace varnel::platform
