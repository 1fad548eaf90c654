#pragma once

#include "settings/values.hpp"

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

namespace varnel::settings {

// One key of the settings file. A numbered key exists once per definition:
// its name is followed by the definition's number ("F1" to "F15").
struct Key {
    std::string_view section;
    std::string_view name;
    std::string_view defaultValue; // what a missing file, section or key reads as
    std::size_t fieldWidth; // a text's field; 0 for a number, read with the whole-number reading
    bool numbered = false;
};

// Every section and key the program reads or writes, each named once.
namespace key {

inline constexpr Key numberInUse{"Number", "Number", "1", NumberInUseText::width};
inline constexpr Key definitionName{"Files", "F", "", NameText::width, true};
inline constexpr Key definitionSizeLimit{"Files", "S", "", 0, true};
inline constexpr Key definitionStyle{"Files", "Y", "", 0, true};
// Bytes of the newest lines a held log keeps when it is trimmed; absent or 0
// leaves a held log alone.
inline constexpr Key trimKeep{"Trim", "T", "", 0, true};
// 1: a trim frees the oldest blocks in place instead of removing them, so the
// log keeps its length and every reader's offset stays valid; only with `T`n.
inline constexpr Key trimInPlace{"Trim", "K", "", 0, true};
// How a dated definition's family of daily logs is named and kept; read,
// never written back. Absent, a dated definition probes one file as ever.
// The age in days of the file probed, in place of the style's 1, 2 or 3.
inline constexpr Key datedAge{"Dated", "D", "", 0, true};
// The form of the name after the configured name.
inline constexpr Key datedPattern{"Dated", "P", standardDatedPattern, DatedPatternText::width, true};
// 1: every older file of the family too.
inline constexpr Key datedAllOlder{"Dated", "A", "", DatedSwitchText::width, true};
// 1: the days are counted in UTC.
inline constexpr Key datedUtcDays{"Dated", "U", "", DatedSwitchText::width, true};
inline constexpr Key runLogPath{"Log", "L", ".\\VARNEL.LOG", RunLogPathText::width};
inline constexpr Key runLogSizeLimit{"Log", "S", "100000", 0};
// A file each run writes its outcome to for monitoring, in the Prometheus
// text format; absent or empty writes none. Read, never written back.
inline constexpr Key metricsFile{"Report", "Metrics", "", MetricsPathText::width};
// The main window's placement.
inline constexpr Key maximize{"Main", "Maximize", "", MaximizeText::width};
inline constexpr Key xPosit{"Main", "XPosit", "", 0};
inline constexpr Key yPosit{"Main", "YPosit", "", 0};
inline constexpr Key width{"Main", "Width", "", 0};
inline constexpr Key height{"Main", "Height", "", 0};

} // namespace key

// Every key above, the one list of what the settings file may hold: the
// settings check looks names up here, so a key added to it is known there.
inline constexpr const Key* knownKeys[] = {
    &key::numberInUse,
    &key::definitionName,
    &key::definitionSizeLimit,
    &key::definitionStyle,
    &key::trimKeep,
    &key::trimInPlace,
    &key::datedAge,
    &key::datedPattern,
    &key::datedAllOlder,
    &key::datedUtcDays,
    &key::runLogPath,
    &key::runLogSizeLimit,
    &key::metricsFile,
    &key::maximize,
    &key::xPosit,
    &key::yPosit,
    &key::width,
    &key::height,
};

// The key's name in the file: for a numbered key, its name and `n`. Short
// enough to stay inside the string, so the reads of a start build their
// names without allocating.
[[nodiscard]] inline std::string keyName(const Key& key, int n)
{
    std::string name(key.name);
    if (key.numbered) {
        char digits[16];
        name.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
    }
    return name;
}

} // namespace varnel::settings
