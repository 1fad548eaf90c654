#pragma once

#include <optional>
#include <string>
#include <string_view>

// The encodings a settings file comes in. UTF-16 files (what a Windows editor
// saves as "Unicode" and "Unicode big endian", with their byte-order mark)
// are handled as UTF-8 text and written back in their own encoding; every
// other file's text is its bytes.
namespace varnel::profile {

enum class Encoding {
    bytes, // no mark, and not UTF-8 with a byte of 0x80 or above
    utf8, // the UTF-8 mark, or valid UTF-8 holding a byte of 0x80 or above
    utf16LittleEndian, // FF FE
    utf16BigEndian, // FE FF
};

// The encoding of a file's bytes.
[[nodiscard]] Encoding encodingOf(std::string_view bytes);

// Whether the text is in Unicode (UTF-8 or UTF-16) rather than plain bytes.
[[nodiscard]] inline bool isUnicode(Encoding encoding) { return encoding != Encoding::bytes; }

// Whether the encoding is one of the UTF-16 byte orders.
[[nodiscard]] inline bool isUtf16(Encoding encoding)
{
    return encoding == Encoding::utf16LittleEndian || encoding == Encoding::utf16BigEndian;
}

// Whether `text` is valid UTF-8 (a surrogate's own three-byte sequence
// included, as UTF-16 text gives it).
[[nodiscard]] bool isUtf8(std::string_view text);

// The text of a UTF-16 file (after its byte-order mark) as UTF-8. A surrogate
// without its partner becomes a three-byte sequence of its own, so that
// utf16Of gives the same bytes back; an odd last byte is dropped.
[[nodiscard]] std::string textOfUtf16(std::string_view bytes, Encoding byteOrder);

// The bytes of a UTF-16 file holding `text`: the byte-order mark, then the
// text's code points in that byte order. nullopt when `text` is not UTF-8.
[[nodiscard]] std::optional<std::string> utf16Of(std::string_view text, Encoding byteOrder);

// The text the format rules work on: a UTF-16 file's as UTF-8, any other
// file's bytes as they are.
[[nodiscard]] std::string fileText(std::string_view bytes);
[[nodiscard]] std::string fileText(std::string&& bytes);

// A settings file's bytes after writing one key, in the file's own encoding.
struct FileUpdate {
    bool possible = true; // false: the file cannot be written without harm
    std::optional<std::string> bytes; // nullopt: the file holds that value already
};

// How the program holds its texts where that is not Unicode (on Windows, the
// ANSI code page): a Unicode file's names are converted on their way in and
// out. Without one, the program's texts are the file's own bytes.
class TextConversion {
public:
    virtual ~TextConversion() = default;
    // The program's text as UTF-8.
    [[nodiscard]] virtual std::string unicodeOf(std::string_view text) const = 0;
    // UTF-8 text as the program holds it; a character the program cannot
    // hold becomes one that no name can hold, so the result differs from
    // every text the program has.
    [[nodiscard]] virtual std::string programTextOf(std::string_view utf8) const = 0;
};

// As updatedContent, on the file's text: a UTF-16 file is written back in its
// own byte order, so it never ends up in two encodings. Not possible for a
// UTF-16 file whose text would not give its bytes back exactly (an odd last
// byte), nor for a value that is no UTF-8 going into one.
// With a `conversion`, the names and the value are the program's texts: a
// Unicode file gets them converted, and a key whose present value the
// program reads as `value` is left alone, so a name the program could not
// hold is never written back changed. A file of plain bytes stays one that
// does not read as UTF-8.
[[nodiscard]] FileUpdate fileUpdate(std::string_view bytes, std::string_view section, std::string_view key,
    std::string_view value, const TextConversion* conversion = nullptr);

} // namespace varnel::profile
