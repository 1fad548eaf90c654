#pragma once

#include "settings/values.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace varnel::settings {

// How the program reads a key's text.
enum class KeyType {
    text, // kept as text, cut to its field
    wholeNumber, // the whole-number reading
};

// One key of the settings file. A numbered key exists once per definition:
// its name is followed by the definition's number ("F1" to "F15").
struct Key {
    std::string_view section;
    std::string_view name;
    KeyType type;
    std::string_view defaultValue; // what a missing file, section or key reads as
    std::size_t fieldWidth; // a text's field; 0 for a number
    bool numbered = false;
};

// Every section and key the program reads or writes, each named once.
namespace key {

inline constexpr Key numberInUse{"Number", "Number", KeyType::text, "1", NumberInUseText::width};
inline constexpr Key definitionName{"Files", "F", KeyType::text, "", NameText::width, true};
inline constexpr Key definitionSizeLimit{"Files", "S", KeyType::wholeNumber, "", 0, true};
inline constexpr Key definitionStyle{"Files", "Y", KeyType::wholeNumber, "", 0, true};
// Bytes of the newest lines a held log keeps when it is trimmed; absent or 0
// leaves a held log alone.
inline constexpr Key trimKeep{"Trim", "T", KeyType::wholeNumber, "", 0, true};
inline constexpr Key runLogPath{"Log", "L", KeyType::text, ".\\VARNEL.LOG", RunLogPathText::width};
inline constexpr Key runLogSizeLimit{"Log", "S", KeyType::wholeNumber, "100000", 0};
// The main window's placement.
inline constexpr Key maximize{"Main", "Maximize", KeyType::text, "", MaximizeText::width};
inline constexpr Key xPosit{"Main", "XPosit", KeyType::wholeNumber, "", 0};
inline constexpr Key yPosit{"Main", "YPosit", KeyType::wholeNumber, "", 0};
inline constexpr Key width{"Main", "Width", KeyType::wholeNumber, "", 0};
inline constexpr Key height{"Main", "Height", KeyType::wholeNumber, "", 0};

} // namespace key

// The key's name in the file: for a numbered key, its name and `n`.
[[nodiscard]] inline std::string keyName(const Key& key, int n)
{
    return key.numbered ? std::string(key.name) + std::to_string(n) : std::string(key.name);
}

} // namespace varnel::settings
