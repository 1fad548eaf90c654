#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::platform {

// Longest value a profile read gives back.
inline constexpr std::size_t maxProfileValue = 1023;

// The value of `key` in `section` of a settings file's content, as the
// Windows profile reader gives it (trimmed, one pair of quotes removed, cut to
// 1023 characters); nullopt when the section or the key is missing. Names
// match ignoring ASCII case; only the first matching section is searched.
std::optional<std::string> profileLookup(std::string_view content, std::string_view section, std::string_view key);

// Whether a key can be written under these names without changing other
// lines' meaning: neither name empty or holding a line break, and the key
// holding no "=" and not starting with ";" or "[" (it would not read back).
bool profileNamesWritable(std::string_view section, std::string_view key);

// The content after writing `value` to `key` in `section`: only that key's
// value changes or its line is added (the section too when missing), every
// other byte stays. The value is cut at its first CR, LF or NUL and trimmed.
// nullopt when nothing is to change: the key already reads as that value, or
// the names are not writable.
std::optional<std::string> profileUpdate(
    std::string_view content, std::string_view section, std::string_view key, std::string_view value);

// Settings file access one key at a time, by file name (backslashes are
// directory separators). An interface, so the window tests and a Windows
// build can put their own behind it.
class Profile {
public:
    virtual ~Profile() = default;

    // The value, or `defaultValue` when the file, section or key is missing.
    // A key present with an empty value gives empty text.
    virtual std::string read(
        std::string_view fileName, std::string_view section, std::string_view key, std::string_view defaultValue)
        = 0;

    // Writes one key; false when the file could not be written (a file
    // without any write permission bit is never written, for root too).
    virtual bool write(
        std::string_view fileName, std::string_view section, std::string_view key, std::string_view value)
        = 0;

    // Marks a run of reads made one right after the other (the start reads
    // some fifty keys in a row): they may all be answered from one look at
    // the file. A write, or the end of the run, ends it.
    virtual void beginReadRun() { }
    virtual void endReadRun() { }
};

// Holds a run of reads for the life of the object.
class ProfileReadRun {
public:
    explicit ProfileReadRun(Profile& profile) : m_profile(profile) { m_profile.beginReadRun(); }
    ~ProfileReadRun() { m_profile.endReadRun(); }
    ProfileReadRun(const ProfileReadRun&) = delete;
    ProfileReadRun& operator=(const ProfileReadRun&) = delete;

private:
    Profile& m_profile;
};

// The POSIX implementation: reads are served from one parse while the file
// is unchanged on disk; each write holds a lock around its read-modify-write
// and replaces the file atomically (temporary file, fsync, rename).
class PosixProfile final : public Profile {
public:
    PosixProfile();
    ~PosixProfile() override;
    PosixProfile(const PosixProfile&) = delete;
    PosixProfile& operator=(const PosixProfile&) = delete;

    std::string read(std::string_view fileName, std::string_view section, std::string_view key,
        std::string_view defaultValue) override;
    bool write(
        std::string_view fileName, std::string_view section, std::string_view key, std::string_view value) override;
    void beginReadRun() override;
    void endReadRun() override;

private:
    struct Cache;
    std::unique_ptr<Cache> m_cache;
};

} // namespace varnel::platform
