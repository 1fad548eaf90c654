#include "profile/encoding.hpp"

#include "profile/update.hpp"

#include <cstdint>

namespace varnel::profile {

namespace {

constexpr std::string_view byteOrderMark = "\xFF\xFE";

bool isHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void appendUtf8(std::string& text, std::uint32_t point)
{
    const auto byte = [&](std::uint32_t value) { text += static_cast<char>(static_cast<unsigned char>(value)); };
    if (point < 0x80) {
        byte(point);
    } else if (point < 0x800) {
        byte(0xC0 | point >> 6);
        byte(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        byte(0xE0 | point >> 12);
        byte(0x80 | (point >> 6 & 0x3F));
        byte(0x80 | (point & 0x3F));
    } else {
        byte(0xF0 | point >> 18);
        byte(0x80 | (point >> 12 & 0x3F));
        byte(0x80 | (point >> 6 & 0x3F));
        byte(0x80 | (point & 0x3F));
    }
}

void appendUnit(std::string& bytes, std::uint32_t unit)
{
    bytes += static_cast<char>(static_cast<unsigned char>(unit & 0xFF));
    bytes += static_cast<char>(static_cast<unsigned char>(unit >> 8));
}

// The code point starting at `at`, moving `at` past it; nullopt for bytes
// that are no UTF-8.
std::optional<std::uint32_t> nextCodePoint(std::string_view text, std::size_t& at)
{
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80)
        return lead;
    int length = 0;
    std::uint32_t point = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 1;
        point = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2;
        point = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3;
        point = lead & 0x07;
    } else {
        return std::nullopt;
    }
    for (int i = 0; i < length; ++i) {
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            return std::nullopt;
        point = point << 6 | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    static constexpr std::uint32_t shortest[] = {0, 0x80, 0x800, 0x10000};
    if (point < shortest[length] || point > 0x10FFFF)
        return std::nullopt; // an overlong form or beyond Unicode
    return point;
}

} // namespace

bool isUtf16LittleEndian(std::string_view bytes) { return bytes.starts_with(byteOrderMark); }

std::string textOfUtf16LittleEndian(std::string_view bytes)
{
    bytes.remove_prefix(byteOrderMark.size());
    std::string text;
    text.reserve(bytes.size());
    const auto unitAt = [&](std::size_t i) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]))
            | static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const std::uint32_t unit = unitAt(i);
        if (isHighSurrogate(unit) && i + 3 < bytes.size() && isLowSurrogate(unitAt(i + 2))) {
            appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00));
            i += 2;
        } else {
            appendUtf8(text, unit);
        }
    }
    return text;
}

std::optional<std::string> utf16LittleEndianOf(std::string_view text)
{
    std::string bytes(byteOrderMark);
    bytes.reserve(2 + text.size() * 2);
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<std::uint32_t> point = nextCodePoint(text, at);
        if (!point)
            return std::nullopt;
        if (*point >= 0x10000) {
            appendUnit(bytes, 0xD800 + ((*point - 0x10000) >> 10));
            appendUnit(bytes, 0xDC00 + ((*point - 0x10000) & 0x3FF));
        } else {
            appendUnit(bytes, *point);
        }
    }
    return bytes;
}

std::string fileText(std::string_view bytes)
{
    return isUtf16LittleEndian(bytes) ? textOfUtf16LittleEndian(bytes) : std::string(bytes);
}

FileUpdate fileUpdate(std::string_view bytes, std::string_view section, std::string_view key, std::string_view value)
{
    if (!isUtf16LittleEndian(bytes))
        return {true, profileUpdate(bytes, section, key, value)};
    const std::string text = textOfUtf16LittleEndian(bytes);
    if (utf16LittleEndianOf(text) != bytes)
        return {false, std::nullopt};
    const std::optional<std::string> updated = profileUpdate(text, section, key, value);
    if (!updated)
        return {true, std::nullopt};
    std::optional<std::string> encoded = utf16LittleEndianOf(*updated);
    return {encoded.has_value(), std::move(encoded)};
}

} // namespace varnel::profile
