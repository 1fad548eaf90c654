// Cuts at whole characters: UTF-8 by its own rule on every system, and the
// program's own encoding for the texts that are the same in every one.
#include "platform/characters.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::platform {
namespace {

TEST(CharactersContract, Utf8CharacterLength)
{
    struct Row {
        const char* name;
        std::string text;
        std::size_t length;
    };
    // A cut-off character gives its full length, 3 for "\xE2" alone, so callers can see it exceeds
    // the text. The malformed rows turn on the second byte: after E0 it must be at least A0, after
    // ED at most 9F, after F4 at most 8F. C0 begins no sequence at all, and E9 before "t" falls
    // back to 1 because "t" is no continuation byte.
    const std::vector<Row> rows = {
        {"ASCII", "a\xC3\xA9", 1},
        {"two bytes", "\xC3\xA9x", 2},
        {"three bytes", "\xE2\x82\xAC", 3},
        {"four bytes", "\xF0\x9F\x98\x80", 4},
        {"cut after its first byte", "\xE2", 3},
        {"cut after its second byte", "\xE2\x82", 3},
        {"a continuation byte alone", "\xA9x", 1},
        {"no continuation after a lead byte", "\xC3x", 1},
        {"overlong form", "\xC0\xAF", 1},
        {"overlong three bytes", "\xE0\x80\xAF", 1},
        {"surrogate", "\xED\xA0\x80", 1},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 1},
        {"Latin-1 byte before ASCII", "\xE9t\xE9", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(utf8CharacterLength(row.text), row.length);
    }
}

TEST(CharactersContract, WholeCharactersNeverEndInsideOne)
{
    struct Row {
        const char* name;
        std::string text;
        std::size_t count;
        std::size_t bytes;
        std::size_t taken;
    };
    // 99 bytes put the two-byte character that follows on bytes 100 and 101, so a limit of 100
    // falls inside it and one of 101 just after it.
    const std::string a99(99, 'a');
    const std::vector<Row> rows = {
        {"shorter than the count", "abc", 5, 100, 3},
        {"counts characters, not bytes", "\xC3\xA9\xC3\xA9\xC3\xA9", 2, 100, 4},
        {"byte limit inside a character", a99 + "\xC3\xA9", 100, 100, 99},
        {"byte limit at a character's end", a99 + "\xC3\xA9", 100, 101, 101},
        {"byte limit inside a four-byte character", "ab\xF0\x9F\x98\x80", 100, 5, 2},
        {"text ends inside a character", a99 + "\xE2\x82", 100, 100, 99},
        {"bytes that are no UTF-8 count one each", "\xE9t\xE9x", 3, 100, 3},
        {"nothing", "", 100, 100, 0},
        {"count zero", "abc", 0, 100, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The length function is passed explicitly, so the rows hold whatever encoding the program
        // itself uses on this system. In the four-byte row, 2 bytes are taken and 3 remain of the
        // limit of 5; 4 > 3 ends the loop at 2.
        EXPECT_EQ(wholeCharacters(row.text, row.count, row.bytes, utf8CharacterLength), row.taken);
    }
}

TEST(CharactersContract, AsciiIsOneByteACharacterOnEverySystem)
{
    for (const char* text : {"a", "C:\\logs\\app.log", " ", "~"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(characterLength(text), 1U);
    }
    // Leaves out the last two arguments, so there is no byte limit and the program's own encoding
    // is used; the 7 characters are "C:\logs".
    EXPECT_EQ(wholeCharacters("C:\\logs\\app.log", 7), 7U);
}

} // namespace
} // namespace varnel::platform
