#include "profile/encoding.hpp"

#include <gtest/gtest.h>

namespace varnel::profile {
namespace {

// Each code unit as two bytes, low byte first.
std::string units(std::initializer_list<unsigned> codeUnits)
{
    std::string bytes = "\xFF\xFE";
    for (const unsigned unit : codeUnits) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

TEST(Utf16LittleEndian, TextAndBytesGiveEachOtherBack)
{
    struct Row {
        const char* name;
        std::string bytes;
        std::string text;
    };
    const Row rows[] = {
        {"only the byte-order mark", units({}), ""},
        {"ASCII", units({'F', '1', '=', 'a'}), "F1=a"},
        {"two-byte letter", units({0xE9}), "\xC3\xA9"},
        {"three-byte letter", units({0x20AC}), "\xE2\x82\xAC"},
        {"surrogate pair", units({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},
        {"high surrogate alone", units({0xD800, 'x'}), "\xED\xA0\x80x"},
        {"low surrogate alone", units({0xDC00}), "\xED\xB0\x80"},
        {"NUL", units({'a', 0, 'b'}), std::string("a\0b", 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(isUtf16LittleEndian(row.bytes));
        EXPECT_EQ(textOfUtf16LittleEndian(row.bytes), row.text);
        EXPECT_EQ(utf16LittleEndianOf(row.text), row.bytes);
    }
}

TEST(Utf16LittleEndian, OddLastByteIsDroppedAndTextThatIsNoUtf8HasNoBytes)
{
    EXPECT_EQ(textOfUtf16LittleEndian(units({'a'}) + "b"), "a");
    EXPECT_FALSE(isUtf16LittleEndian("[Files]"));
    EXPECT_FALSE(isUtf16LittleEndian("\xEF\xBB\xBF[Files]"));
    for (const char* text : {"\xE9", "\xC0\x80", "\xE2\x82", "\xF8\x88\x80\x80\x80", "\xF4\x90\x80\x80"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(utf16LittleEndianOf(text));
    }
}

} // namespace
} // namespace varnel::profile
