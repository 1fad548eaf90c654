#include "profile/lines.hpp"

#include "profile/encoding.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace varnel::profile {
namespace {

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view trimTrailingBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// One pass over the text (a search for a set of bytes would look each byte
// up in the set with a call of its own).
std::string_view cutAtLineBreakOrNul(std::string_view text)
{
    const auto stop
        = std::find_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return text.substr(0, static_cast<std::size_t>(stop - text.begin()));
}

std::string_view cutAtNul(std::string_view text) { return text.substr(0, std::min(text.find('\0'), text.size())); }

// One pair of the same quote character around the value: what a read removes.
bool isQuoted(std::string_view value)
{
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

// The first CR or LF at or after `from`, or the content's size. Eight bytes
// at a time where the words are little-endian: each word is tested at once
// for a byte below 0x0E (CR, LF and a few other controls), and only those
// bytes are looked at.
std::size_t lineEndFrom(std::string_view content, std::size_t from)
{
    const char* const data = content.data();
    std::size_t at = from;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101u, highBits = 0x8080808080808080u;
        for (; at + 8 <= content.size(); at += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, data + at, 8);
            // Exact for the lowest byte below 0x0E; a borrow may mark a byte
            // above one, which the test below passes over.
            for (std::uint64_t below = (word - ones * 0x0E) & ~word & highBits; below; below &= below - 1) {
                const std::size_t i = at + static_cast<std::size_t>(std::countr_zero(below)) / 8;
                if (data[i] == '\r' || data[i] == '\n')
                    return i;
            }
        }
    }
    for (; at < content.size(); ++at) {
        if (data[at] == '\r' || data[at] == '\n')
            return at;
    }
    return content.size();
}

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Classifies the line [line.begin, line.end) and fills its name and value.
void classify(std::string_view content, Line& line)
{
    const std::string_view text = content.substr(line.begin, line.end - line.begin);
    const std::string_view trimmed = trimBlanks(text);
    if (trimmed.empty()) {
        line.kind = Line::Kind::blank;
        return;
    }
    if (trimmed.front() == ';') {
        line.kind = Line::Kind::comment;
        return;
    }
    const std::size_t close = trimmed.rfind(']');
    if (trimmed.front() == '[' && close != std::string_view::npos) {
        line.kind = Line::Kind::header;
        line.name = trimmedName(trimmed.substr(1, close - 1));
        return;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        line.kind = Line::Kind::other;
        return;
    }
    line.kind = Line::Kind::entry;
    line.name = trimmedName(text.substr(0, equals));
    line.afterEquals = line.begin + equals + 1;
    line.valueBegin = line.afterEquals;
    while (line.valueBegin < line.end && isBlank(content[line.valueBegin]))
        ++line.valueBegin;
    line.rawValue = content.substr(line.valueBegin, line.end - line.valueBegin);
}

} // namespace

std::size_t contentStart(std::string_view content) { return content.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

Line lineAt(std::string_view content, std::size_t begin) { return LineReader(content, begin).next(); }

Line LineReader::next()
{
    Line line;
    line.begin = m_pos;
    line.end = lineEndFrom(m_content, m_pos);
    line.next = line.end;
    if (line.next < m_content.size()) {
        const bool crLf
            = m_content[line.end] == '\r' && line.end + 1 < m_content.size() && m_content[line.end + 1] == '\n';
        line.next += crLf ? 2 : 1;
    }
    m_pos = line.next;
    classify(m_content, line);
    return line;
}

std::string_view newLineEnd(std::string_view content)
{
    const std::size_t start = contentStart(content);
    if (start >= content.size())
        return "\r\n";
    const Line first = lineAt(content, start);
    if (first.end == first.next)
        return "\r\n";
    return content.substr(first.end, first.next - first.end);
}

std::string_view trimmedName(std::string_view name) { return trimBlanks(cutAtNul(name)); }

// Names are mostly spelt alike: those compare at once.
bool namesEqual(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && (a == b || std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return foldAscii(x) == foldAscii(y);
    }));
}

std::string wholeReadForm(std::string_view rawValue)
{
    std::string_view value = trimBlanks(cutAtNul(rawValue));
    if (isQuoted(value))
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

std::string readForm(std::string_view rawValue, std::string_view content)
{
    std::string value = wholeReadForm(rawValue);
    if (value.size() <= maxValueLength)
        return value; // short enough in any encoding, and the common case: the file is not looked at
    // A UTF-16 file's text, held as UTF-8, reads as UTF-8 (or as ASCII,
    // which counts the same either way).
    if (encodingOf(content) != Encoding::utf8) {
        value.resize(maxValueLength);
        return value;
    }
    // Characters start at every byte that is not a UTF-8 continuation byte:
    // the cut goes before the first byte of the one past the last kept.
    std::size_t characters = 0;
    for (std::size_t at = 0; at < value.size(); ++at) {
        if ((static_cast<unsigned char>(value[at]) & 0xC0) != 0x80 && characters++ == maxValueLength) {
            value.resize(at);
            break;
        }
    }
    return value;
}

std::string_view writeForm(std::string_view value) { return trimTrailingBlanks(cutAtLineBreakOrNul(value)); }

std::string storedForm(std::string_view value)
{
    if (value.empty() || (!isBlank(value.front()) && !isQuoted(value)))
        return std::string(value);
    std::string stored;
    stored.reserve(value.size() + 2);
    stored.append("\"").append(value).append("\"");
    return stored;
}

} // namespace varnel::profile
