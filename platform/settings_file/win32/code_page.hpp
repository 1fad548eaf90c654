#pragma once

#include "profile/encoding.hpp"

#include <string>
#include <string_view>

namespace varnel::platform {

// The ANSI code page, in which the program holds its names on Windows (the
// system's "A" functions take them so), against the Unicode text of a UTF-8
// or UTF-16 settings file.
class AnsiCodePage final : public profile::TextConversion {
public:
    // A Unicode text in the code page.
    struct Text {
        std::string text;
        bool exact = true; // false: a character the code page lacks became "?" (or "*", see ansiOf)
    };

    // Never a look-alike character in place of one the code page lacks: a
    // best fit would name another file. A text that is not exact names no
    // file at all ("?" is in no Windows name).
    [[nodiscard]] static Text ansiOf(std::string_view utf8);
    [[nodiscard]] static std::string utf8Of(std::string_view ansi);

    [[nodiscard]] std::string unicodeOf(std::string_view text) const override { return utf8Of(text); }
    [[nodiscard]] std::string programTextOf(std::string_view utf8) const override { return ansiOf(utf8).text; }
};

} // namespace varnel::platform
