#pragma once

#include "platform/settings_file/profile.hpp"
#include "settings/keys.hpp"
#include "settings/values.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace varnel::settings {

// The settings file, always named by the program as ".\VARNEL.INI".
inline constexpr std::string_view settingsFileName = ".\\VARNEL.INI";

// The program's access to its settings file, one key at a time through the
// platform's profile functions. A failed write changes nothing in the file;
// it is remembered, so the window can tell the user that a change was not
// saved.
class Settings {
public:
    explicit Settings(platform::Profile& profile, std::string fileName = std::string(settingsFileName));

    // The text of `key` (of definition `n` for a numbered key), or the key's
    // default when the file, section or key is missing.
    [[nodiscard]] std::string read(const Key& key, int n = 0);

    // The whole-number reading of `key`.
    [[nodiscard]] std::int64_t readWholeNumber(const Key& key, int n = 0);

    // Writes one value with its trailing blanks removed; false, and
    // remembered for takeWriteFailure, when the file could not be written.
    bool write(const Key& key, std::string_view value, int n = 0);

    // Whether a write failed since the last call; forgets it.
    [[nodiscard]] bool takeWriteFailure() { return std::exchange(m_writeFailed, false); }

    // The settings file's name as the program names it.
    [[nodiscard]] const std::string& fileName() const { return m_fileName; }

    // Reads `Number`, then `F`n, `S`n, `Y`n, `T`n, `K`n and the `Dated` keys `D`n,
    // `P`n, `A`n and `U`n for n = 1 to 15, then `L` and `S` of `Log`, into the
    // program-wide values.
    void readSettings(ProgramValues& values);

    // Why the settings file, which is there, could not be read by the last
    // readSettings: its values are then defaults the file may not hold, and
    // no pass may run on them nor any of them be written. nullopt when it
    // was read or is missing.
    [[nodiscard]] const std::optional<std::string>& unreadable() const { return m_unreadable; }

    // Writes `Number`, `S`n and `Y`n for n = 1 to 15, `L` and `S` of `Log`.
    // Values that were cut on reading are left in the file as they stood, so
    // a long value is never lost by writing its cut form back.
    void writeSettingsBack(const ProgramValues& values);

    // Writes `F`n of section `Files` (n from 1 to 15).
    void writeConfiguredName(int n, std::string_view text);

    // Writes `F`n back as the check pass does, meant to change nothing: only
    // into the version of the file that readSettings read, so an editor's
    // save made since is never undone (the next start reads the new text).
    // Before any readSettings, it starts from the file on disk.
    void writeBackConfiguredName(int n, std::string_view text);

    // The settings file's whole text as the reads see it; nullopt when it is
    // missing or cannot be read.
    [[nodiscard]] std::optional<platform::Profile::Text> text() { return m_profile.text(m_fileName); }

    // Reads made while it lives look at the settings file once, as one
    // version: for keys read besides those of readSettings.
    [[nodiscard]] platform::ProfileReadRun readRun() { return platform::ProfileReadRun(m_profile); }

private:
    void readDatedFamily(DatedFamily& dated, int n);

    platform::Profile& m_profile;
    std::string m_fileName;
    std::optional<platform::Profile::ReadMark> m_readMark; // of the version readSettings read
    bool m_writeFailed = false;
    std::optional<std::string> m_unreadable;
};

// Whether the number in use passes the start check: its real-number reading,
// fraction included, is not above 15.
[[nodiscard]] bool numberInUseAccepted(const NumberInUseText& numberInUse);

// How many definitions the check pass visits: the real-number reading
// truncated toward zero, and 0 when that is below 1.
[[nodiscard]] int passBound(const NumberInUseText& numberInUse);

} // namespace varnel::settings
