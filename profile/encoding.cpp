#include "profile/encoding.hpp"

#include "profile/lines.hpp"
#include "profile/lookup.hpp"
#include "profile/update.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace varnel::profile {

namespace {

constexpr std::string_view littleEndianMark = "\xFF\xFE";
constexpr std::string_view bigEndianMark = "\xFE\xFF";
constexpr std::string_view utf8Mark = "\xEF\xBB\xBF";

bool isHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Surrogates are not refused: they take the three-byte branch, which is how textOfUtf16 keeps one
// that has no partner. As an example, 0x20AC becomes E2 82 AC.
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

// The unit must fit in 16 bits; utf16Of splits larger code points before calling this.
void appendUnit(std::string& bytes, std::uint32_t unit, Encoding byteOrder)
{
    const auto low = static_cast<char>(static_cast<unsigned char>(unit & 0xFF));
    const auto high = static_cast<char>(static_cast<unsigned char>(unit >> 8));
    bytes += byteOrder == Encoding::utf16LittleEndian ? low : high;
    bytes += byteOrder == Encoding::utf16LittleEndian ? high : low;
}

// The code point starting at `at`, moving `at` past it; nullopt for bytes
// that are no UTF-8.
std::optional<std::uint32_t> nextCodePoint(std::string_view text, std::size_t& at)
{
    // The caller must make sure that `at` is inside the text, as this reads before any check.
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80)
        return lead;
    // Counts the continuation bytes that follow the lead byte, not the whole sequence.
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
    // The smallest code point that needs each number of continuation bytes. C0 80 decodes to 0,
    // which is below 0x80, so it is refused. Surrogates pass, as utf16Of has to take back what
    // textOfUtf16 made of them.
    static constexpr std::uint32_t shortest[] = {0, 0x80, 0x800, 0x10000};
    if (point < shortest[length] || point > 0x10FFFF)
        return std::nullopt; // an overlong form or beyond Unicode
    return point;
}

// Every file read is looked at once this way: a block at a time, in a loop
// without exits that the compiler can turn into vector instructions.
bool hasHighByte(std::string_view bytes)
{
    constexpr std::size_t block = 256;
    const auto* const data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t at = 0;
    for (; at + block <= bytes.size(); at += block) {
        // Or-ing the bytes together keeps the top bit if one of them had it, so a single test
        // after the loop covers the whole block.
        unsigned char seen = 0;
        for (std::size_t i = 0; i < block; ++i)
            seen |= data[at + i];
        if (seen & 0x80)
            return true;
    }
    unsigned char seen = 0;
    for (; at < bytes.size(); ++at)
        seen |= data[at];
    return (seen & 0x80) != 0;
}

} // namespace

// The marks are tested first, so a marked file counts as UTF-8 or UTF-16 whatever follows the
// mark. Pure ASCII without a mark comes out as `bytes`, a case that fileUpdate has to treat
// specially.
Encoding encodingOf(std::string_view bytes)
{
    if (bytes.starts_with(littleEndianMark))
        return Encoding::utf16LittleEndian;
    if (bytes.starts_with(bigEndianMark))
        return Encoding::utf16BigEndian;
    if (bytes.starts_with(utf8Mark) || (hasHighByte(bytes) && isUtf8(bytes)))
        return Encoding::utf8;
    return Encoding::bytes;
}

bool isUtf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        if (!nextCodePoint(text, at))
            return false;
    }
    return true;
}

std::string textOfUtf16(std::string_view bytes, Encoding byteOrder)
{
    // Both UTF-16 marks are two bytes long, so either one's size serves. The bytes must start with
    // a mark, or the first character would be lost.
    bytes.remove_prefix(littleEndianMark.size());
    const bool little = byteOrder == Encoding::utf16LittleEndian;
    std::string text;
    text.reserve(bytes.size());
    const auto unitAt = [&](std::size_t i) {
        const auto first = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
        const auto second = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1]));
        return little ? (first | second << 8) : (first << 8 | second);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const std::uint32_t unit = unitAt(i);
        // Two units are joined only when a complete low surrogate follows a high one. D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra step skips the second
        // unit.
        if (isHighSurrogate(unit) && i + 3 < bytes.size() && isLowSurrogate(unitAt(i + 2))) {
            appendUtf8(text, 0x10000 + ((unit - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00));
            i += 2;
        } else {
            appendUtf8(text, unit);
        }
    }
    return text;
}

std::optional<std::string> utf16Of(std::string_view text, Encoding byteOrder)
{
    std::string bytes(byteOrder == Encoding::utf16LittleEndian ? littleEndianMark : bigEndianMark);
    bytes.reserve(2 + text.size() * 2);
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<std::uint32_t> point = nextCodePoint(text, at);
        if (!point)
            return std::nullopt;
        // Points from 0x10000 up become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
        // splits into D83D and DE00. A lone surrogate is below that limit and goes out as the
        // single unit it came from.
        if (*point >= 0x10000) {
            appendUnit(bytes, 0xD800 + ((*point - 0x10000) >> 10), byteOrder);
            appendUnit(bytes, 0xDC00 + ((*point - 0x10000) & 0x3FF), byteOrder);
        } else {
            appendUnit(bytes, *point, byteOrder);
        }
    }
    return bytes;
}

std::string fileText(std::string_view bytes)
{
    const Encoding encoding = encodingOf(bytes);
    return isUtf16(encoding) ? textOfUtf16(bytes, encoding) : std::string(bytes);
}

// Bytes that need no decoding are moved into the result, which spares a copy of the whole file.
std::string fileText(std::string&& bytes)
{
    const Encoding encoding = encodingOf(bytes);
    return isUtf16(encoding) ? textOfUtf16(bytes, encoding) : std::move(bytes);
}

namespace {

// The update of the file's text, encoded as the file was.
FileUpdate textUpdate(
    std::string_view bytes, Encoding encoding, std::string_view section, std::string_view key, std::string_view value)
{
    if (!isUtf16(encoding)) {
        std::optional<std::string> updated = updatedContent(bytes, section, key, value);
        // Bytes that are no UTF-8 would leave a UTF-8 file's text read
        // another way (a file without the mark, as bytes throughout).
        if (updated && encoding == Encoding::utf8 && !(isUtf8(value) && isUtf8(section) && isUtf8(key)))
            return {false, std::nullopt};
        return {true, std::move(updated)};
    }
    const std::string text = textOfUtf16(bytes, encoding);
    if (utf16Of(text, encoding) != bytes)
        return {false, std::nullopt};
    const std::optional<std::string> updated = updatedContent(text, section, key, value);
    if (!updated)
        return {true, std::nullopt};
    std::optional<std::string> encoded = utf16Of(*updated, encoding);
    return {encoded.has_value(), std::move(encoded)};
}

// The program's names and value written into a file whose text is Unicode.
FileUpdate convertedUpdate(std::string_view bytes, Encoding encoding, std::string_view section, std::string_view key,
    std::string_view value, const TextConversion& conversion)
{
    const std::string text = isUtf16(encoding) ? textOfUtf16(bytes, encoding) : std::string(bytes);
    const std::string unicodeSection = conversion.unicodeOf(trimmedName(section));
    const std::string unicodeKey = conversion.unicodeOf(trimmedName(key));
    // Compared as the program reads it: the check pass writes back what it
    // read, which for a name beyond the program's reach is not the file's.
    const KeyPlace place = findKey(text, trimmedName(unicodeSection), trimmedName(unicodeKey));
    // The comparison is made in the program's own text, after the file's value has been converted
    // to it. Equal texts mean there is nothing to write, even where the file spells the value
    // differently.
    if (place.keyFound && conversion.programTextOf(wholeReadForm(place.keyLine.rawValue)) == writeForm(value))
        return {true, std::nullopt};
    return textUpdate(bytes, encoding, unicodeSection, unicodeKey, conversion.unicodeOf(writeForm(value)));
}

} // namespace

FileUpdate fileUpdate(std::string_view bytes, std::string_view section, std::string_view key, std::string_view value,
    const TextConversion* conversion)
{
    const Encoding encoding = encodingOf(bytes);
    if (!conversion)
        return textUpdate(bytes, encoding, section, key, value);
    if (isUnicode(encoding))
        return convertedUpdate(bytes, encoding, section, key, value, *conversion);
    // A file of plain bytes first takes the program's bytes unconverted. The result stands if
    // nothing needs writing or if it still reads as plain bytes.
    FileUpdate update = textUpdate(bytes, encoding, section, key, value);
    if (!update.bytes || encodingOf(*update.bytes) == Encoding::bytes)
        return update;
    // The program's bytes happen to be UTF-8 and would turn the whole file
    // into UTF-8 text, read another way. A file of ASCII alone reads the same
    // as UTF-8, so the value goes in as UTF-8; any other would change.
    if (hasHighByte(bytes))
        return {false, std::nullopt};
    // With code page 1252, a value of the bytes C3 A9 would read back as one character instead of
    // two; converted, it is written as C3 83 C2 A9. Passing utf8 for an ASCII file is sound
    // because its bytes are the same in both.
    return convertedUpdate(bytes, Encoding::utf8, section, key, value, *conversion);
}

} // namespace varnel::profile
