#pragma once

#include <optional>
#include <string>
#include <string_view>

// Settings files that a Windows editor saved as "Unicode": UTF-16LE with its
// byte-order mark. The format rules hold for their text; the text is handled
// as UTF-8 and written back in the file's own encoding.
namespace varnel::profile {

// Whether the bytes start with the UTF-16LE byte-order mark FF FE.
bool isUtf16LittleEndian(std::string_view bytes);

// The text of a UTF-16LE file (after its byte-order mark) as UTF-8. A
// surrogate without its partner becomes a three-byte sequence of its own, so
// that utf16LittleEndianOf gives the same bytes back; an odd last byte is
// dropped.
std::string textOfUtf16LittleEndian(std::string_view bytes);

// The bytes of a UTF-16LE file holding `text`: the byte-order mark, then the
// text's code points. nullopt when `text` is not UTF-8 (a surrogate's own
// three-byte sequence is accepted).
std::optional<std::string> utf16LittleEndianOf(std::string_view text);

// The text the format rules work on: a UTF-16LE file's as UTF-8, any other
// file's bytes as they are.
std::string fileText(std::string_view bytes);

// A settings file's bytes after writing one key, in the file's own encoding.
struct FileUpdate {
    bool possible = true; // false: the file cannot be written without harm
    std::optional<std::string> bytes; // nullopt: the file holds that value already
};

// As profileUpdate, on the file's text: a UTF-16LE file is written back in
// UTF-16LE, so it never ends up in two encodings. Not possible for a
// UTF-16LE file whose text would not give its bytes back exactly (an odd
// last byte), nor for a value that is no UTF-8 going into one.
FileUpdate fileUpdate(std::string_view bytes, std::string_view section, std::string_view key, std::string_view value);

} // namespace varnel::profile
