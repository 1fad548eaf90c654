#pragma once

#include "profile/encoding.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace varnel::profile {

// For tests: a program that holds its texts in Latin-1, as a Windows program
// holds them in its code page. A character beyond Latin-1, or bytes that are
// no UTF-8, become "?".
class Latin1 final : public TextConversion {
public:
    std::string unicodeOf(std::string_view text) const override
    {
        std::string utf8;
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80) {
                utf8 += c;
            } else {
                utf8 += static_cast<char>(0xC0 | byte >> 6);
                utf8 += static_cast<char>(0x80 | (byte & 0x3F));
            }
        }
        return utf8;
    }
    std::string programTextOf(std::string_view utf8) const override
    {
        std::string text;
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            const auto byte = static_cast<unsigned char>(utf8[i]);
            if (byte < 0x80) {
                text += utf8[i];
            } else if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()) {
                text += static_cast<char>((byte & 0x03) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
            } else {
                text += '?';
                while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80)
                    ++i;
            }
        }
        return text;
    }
};

} // namespace varnel::profile
