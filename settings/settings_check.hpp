#pragma once

#include "platform/settings_file/profile.hpp"
#include "settings/values.hpp"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::settings {

// One problem the settings check found, in words for a person.
struct SettingsProblem {
    // Dangerous problems change what a run deletes without a word (a
    // misspelled size limit reads 0, a number reads otherwise than written);
    // an ordinary run says them too.
    enum class Weight { dangerous, advice };
    Weight weight = Weight::advice;
    std::string text;
};

// How much a check looks at: everything (varnel --check), or only what is
// dangerous (every start): then another program's section costs one look
// at its header.
enum class CheckScope { everything, dangerousOnly };

// Whether the folder a name lies in exists, as the system sees it.
using FolderExists = std::function<bool(std::string_view folder)>;

// Every problem of the settings file's text (as its reads see it) read into `values`: sections
// and keys the program does not know (with the known one most likely meant:
// the same definition number first, then the closest spelling), numbers that
// do not read as written, a definition in use with a name and no size limit,
// a trim size at or above its limit, names and the run-log path too long to
// be used, a number in use above 15, and folders that do not exist. Names
// are shown with their control characters escaped.
[[nodiscard]] std::vector<SettingsProblem> settingsProblems(const platform::Profile::Text& text,
    const ProgramValues& values, const FolderExists& folderExists, CheckScope scope = CheckScope::everything);

// How far apart two names are in spelling, ignoring ASCII case: letters
// inserted, deleted, changed or two neighbours swapped.
[[nodiscard]] int spellingDistance(std::string_view a, std::string_view b);

} // namespace varnel::settings
