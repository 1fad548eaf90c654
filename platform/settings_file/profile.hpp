#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::platform {

// Settings file access one key at a time, by file name (backslashes are
// directory separators). An interface, so the window tests and a Windows
// build can put their own behind it.
class Profile {
public:
    virtual ~Profile() = default;

    // The value, or `defaultValue` when the file, section or key is missing.
    // A key present with an empty value gives empty text.
    [[nodiscard]] virtual std::string read(
        std::string_view fileName, std::string_view section, std::string_view key, std::string_view defaultValue)
        = 0;

    // Writes one key; false when the file could not be written (a file
    // without any write permission bit is never written, for root too).
    [[nodiscard]] virtual bool write(
        std::string_view fileName, std::string_view section, std::string_view key, std::string_view value)
        = 0;

    // A settings file as its reads see it (a UTF-16 file's text as UTF-8):
    // the whole text and each section header's name with the lines up to the
    // next one, in file order. Views into the reads' own parse, valid until
    // the next read or write.
    struct Section {
        std::string_view name;
        std::string_view body;
    };
    struct Text {
        std::string_view whole;
        std::vector<Section> sections;
    };

    // The text of `fileName`, for a look at every section and key; nullopt
    // when the file is missing or cannot be read.
    [[nodiscard]] virtual std::optional<Text> text(std::string_view fileName)
    {
        (void)fileName;
        return std::nullopt;
    }

    // Why `fileName`, which is there, could not be read at the last look
    // (another program held it past the bounded wait, no read access); its
    // reads then gave defaults that the file may not hold. nullopt when it
    // was read, or there is no such file.
    [[nodiscard]] virtual std::optional<std::string> unreadable(std::string_view fileName)
    {
        (void)fileName;
        return std::nullopt;
    }

    // Names the version of the file that the last read of `fileName` was
    // answered from, for writeBack.
    struct ReadMark {
        std::uint64_t generation = 0;
    };
    [[nodiscard]] virtual ReadMark readMark(std::string_view fileName)
    {
        (void)fileName;
        return {};
    }

    // Writes one key only into the version of the file that `mark` names
    // (or into what this object's own writes made of it): a write meant to
    // change nothing, such as a value written back as it was read, must not
    // undo another program's save. Dropped, with false, when the file has
    // changed since.
    [[nodiscard]] virtual bool writeBack(const ReadMark& mark, std::string_view fileName, std::string_view section,
        std::string_view key, std::string_view value)
    {
        (void)mark;
        return write(fileName, section, key, value);
    }

    // Marks a run of reads made one right after the other (the start reads
    // every key in a row): they may all be answered from one look at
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

// The settings files of this system, through the profile/ engine: reads are
// served from one parse while the file is unchanged on disk and never take a
// file that another program is writing; each write holds a lock around its
// read-modify-write and replaces the file atomically (a temporary file,
// flushed to the device, put in the old one's place by one rename).
class SystemProfile final : public Profile {
public:
    SystemProfile();
    ~SystemProfile() override;
    SystemProfile(const SystemProfile&) = delete;
    SystemProfile& operator=(const SystemProfile&) = delete;

    [[nodiscard]] std::string read(std::string_view fileName, std::string_view section, std::string_view key,
        std::string_view defaultValue) override;
    [[nodiscard]] bool write(
        std::string_view fileName, std::string_view section, std::string_view key, std::string_view value) override;
    [[nodiscard]] std::optional<Text> text(std::string_view fileName) override;
    [[nodiscard]] std::optional<std::string> unreadable(std::string_view fileName) override;
    [[nodiscard]] ReadMark readMark(std::string_view fileName) override;
    [[nodiscard]] bool writeBack(const ReadMark& mark, std::string_view fileName, std::string_view section,
        std::string_view key, std::string_view value) override;
    void beginReadRun() override;
    void endReadRun() override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace varnel::platform
