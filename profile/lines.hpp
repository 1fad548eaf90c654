#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The line grammar of settings files, shared by the reader, the writer and
// the cached index so that all three see the same lines.
namespace varnel::profile {

// One line of a settings file, as offsets into the content.
struct Line {
    enum class Kind { blank, comment, header, entry, other };

    Kind kind = Kind::other;
    std::size_t begin = 0; // first byte of the line
    std::size_t end = 0; // first byte of its line end (== next when it has none)
    std::size_t next = 0; // first byte of the following line
    std::string_view name; // header: section name; entry: key (trimmed, cut at NUL)
    std::size_t afterEquals = 0; // entry: the byte after the first "="
    std::size_t valueBegin = 0; // entry: first non-blank byte after the "="
    std::string_view rawValue; // entry: valueBegin up to the line end
};

// Where the first line starts: after a UTF-8 byte-order mark, if any.
[[nodiscard]] std::size_t contentStart(std::string_view content);

// The line starting at `begin` (< content.size()), ended by CR LF, LF, a lone
// CR or the end of the content.
[[nodiscard]] Line lineAt(std::string_view content, std::size_t begin);

// A content's lines one after the other, as lineAt gives them.
// Splitting the lines is most of what reading a large file costs, so line
// ends are looked for a word at a time.
class LineReader {
public:
    explicit LineReader(std::string_view content) : LineReader(content, contentStart(content)) { }
    LineReader(std::string_view content, std::size_t begin) : m_content(content), m_pos(begin) { }

    [[nodiscard]] bool atEnd() const { return m_pos >= m_content.size(); }

    // The next line (only while !atEnd()).
    [[nodiscard]] Line next();

private:
    std::string_view m_content;
    std::size_t m_pos;
};

// The line end of the content's first line; CR LF when it has none.
[[nodiscard]] std::string_view newLineEnd(std::string_view content);

// Space, tab, CR, vertical tab, form feed and 0x1A: what is trimmed.
[[nodiscard]] constexpr bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1A';
}

// A name as looked up or written: cut at a NUL, blanks trimmed.
[[nodiscard]] std::string_view trimmedName(std::string_view name);

// ASCII letters compare without case; every other byte must be equal.
[[nodiscard]] bool namesEqual(std::string_view a, std::string_view b);

// Longest value a profile read gives back.
inline constexpr std::size_t maxValueLength = 1023;

// What a reader gives for a raw value of `content`, a settings file's text:
// cut at NUL, trimmed, one pair of matching quotes removed, at most 1023
// characters of the file's own encoding (whose text is UTF-8: characters,
// never a piece of one; any other: bytes).
[[nodiscard]] std::string readForm(std::string_view rawValue, std::string_view content);

// The same without the cut at 1023 characters: what tells two values apart.
[[nodiscard]] std::string wholeReadForm(std::string_view rawValue);

// The value a write stores, as a read gives it back: cut at the first CR, LF
// or NUL, trailing blanks dropped. Leading blanks stay.
[[nodiscard]] std::string_view writeForm(std::string_view value);

// The text after "=" that reads back as `value` (a writeForm): inside
// a pair of double quotes when it starts with a blank or is itself quoted,
// which a read would trim or unquote; as given otherwise.
[[nodiscard]] std::string storedForm(std::string_view value);

} // namespace varnel::profile
