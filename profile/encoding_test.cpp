/*
 * Checks how a settings file's encoding is recognised, how UTF-16 turns into UTF-8 text and back,
 * and what bytes a write of one key leaves. The UTF-16 tests run once for each byte order; the
 * others are tables of rows whose name is traced on failure. The update tests compare both members
 * of the result, because a refused write and a value already present both come without bytes. The
 * last test adds a Latin-1 conversion, under which the values given are the program's bytes and
 * not the file's.
 */
#include "profile/encoding.hpp"
#include "profile/latin1_conversion.hpp"
#include "profile/lookup.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace varnel::profile {
namespace {

// The byte-order mark and code units of a UTF-16 file in `byteOrder`.
std::string units(Encoding byteOrder, std::initializer_list<unsigned> codeUnits)
{
    const bool little = byteOrder == Encoding::utf16LittleEndian;
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    // Built by hand, so that the expected bytes do not come from the code under test. A unit must
    // fit 16 bits: 0x20AC becomes AC 20 in little-endian order and 20 AC in big-endian order,
    // while a code point above 0xFFFF has to be given as two surrogates.
    for (const unsigned unit : codeUnits) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += little ? low : high;
        bytes += little ? high : low;
    }
    return bytes;
}

class Utf16 : public ::testing::TestWithParam<Encoding> { };

TEST_P(Utf16, TextAndBytesGiveEachOtherBack)
{
    struct Row {
        const char* name;
        std::initializer_list<unsigned> codeUnits;
        std::string text;
    };
    // The pair D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four bytes in UTF-8. A
    // surrogate alone keeps its own three bytes, without which the way back would lose it. The NUL
    // row gives its length, as a plain literal would end at the zero.
    const Row rows[] = {
        {"only the byte-order mark", {}, ""},
        {"ASCII", {'F', '1', '=', 'a'}, "F1=a"},
        {"two-byte letter", {0xE9}, "\xC3\xA9"},
        {"three-byte letter", {0x20AC}, "\xE2\x82\xAC"},
        {"surrogate pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"high surrogate alone", {0xD800, 'x'}, "\xED\xA0\x80x"},
        {"low surrogate alone", {0xDC00}, "\xED\xB0\x80"},
        {"NUL", {'a', 0, 'b'}, std::string("a\0b", 3)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string bytes = units(GetParam(), row.codeUnits);
        EXPECT_EQ(encodingOf(bytes), GetParam());
        EXPECT_EQ(textOfUtf16(bytes, GetParam()), row.text);
        EXPECT_EQ(fileText(bytes), row.text);
        // The way back must give the mark too, even for an empty text.
        EXPECT_EQ(utf16Of(row.text, GetParam()), bytes);
    }
}

TEST_P(Utf16, OddLastByteIsDroppedAndTextThatIsNoUtf8HasNoBytes)
{
    // The added byte is half a code unit, and the conversion reads only whole ones.
    EXPECT_EQ(textOfUtf16(units(GetParam(), {'a'}) + "b", GetParam()), "a");
    // In turn: a lead byte with nothing after it, an overlong NUL, a sequence cut short, a lead
    // byte of no accepted form, and 0x110000, one past the last code point.
    for (const char* text : {"\xE9", "\xC0\x80", "\xE2\x82", "\xF8\x88\x80\x80\x80", "\xF4\x90\x80\x80"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(utf16Of(text, GetParam()));
    }
}

// A write keeps the file's byte order and mark; a file whose bytes its text
// would not give back (an odd byte after the mark) is never written.
TEST_P(Utf16, WriteKeepsTheByteOrder)
{
    const auto file = [&](const std::string& text) { return *utf16Of(text, GetParam()); };
    const std::string before = file("[Files]\r\nF1=caf\xC3\xA9.log\r\n[Log]\r\nS=5\r\n");
    EXPECT_EQ(lookup(fileText(before), "Files", "F1"), "caf\xC3\xA9.log");
    const FileUpdate update = fileUpdate(before, "Log", "S", "7");
    EXPECT_TRUE(update.possible);
    EXPECT_EQ(update.bytes, file("[Files]\r\nF1=caf\xC3\xA9.log\r\n[Log]\r\nS=7\r\n"));
    EXPECT_FALSE(fileUpdate(before, "Files", "F1", "caf\xC3\xA9.log").bytes) << "the same value";
    // The extra byte is lost in the text, so encoding that text again gives one byte less than the
    // file has, and the update is refused before the key is looked at.
    EXPECT_FALSE(fileUpdate(before + "x", "Log", "S", "7").possible);
    EXPECT_FALSE(fileUpdate(before, "Log", "S", "\xE9").possible) << "no UTF-8";
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, Utf16, ::testing::Values(Encoding::utf16LittleEndian, Encoding::utf16BigEndian),
    [](const ::testing::TestParamInfo<Encoding>& info) {
        // GoogleTest puts this into the test's name, where it accepts only letters, digits and
        // underscores.
        return info.param == Encoding::utf16LittleEndian ? "LittleEndian" : "BigEndian";
    });

TEST(Encoding, IsTakenFromTheMarkOrTheBytes)
{
    struct Row {
        const char* name;
        std::string bytes;
        Encoding encoding;
    };
    // ASCII counts as bytes although it is valid UTF-8, since no byte of it is 0x80 or above. A
    // mark settles the matter without a look at the rest; without one, a single bad sequence makes
    // the whole file bytes. The literal after one mark is split because F and 1 would otherwise be
    // read as more digits of the hex escape.
    const Row rows[] = {
        {"empty", "", Encoding::bytes},
        {"ASCII", "[Files]\r\nF1=a.log\r\n", Encoding::bytes},
        {"UTF-8 mark", "\xEF\xBB\xBF[Files]\r\n", Encoding::utf8},
        {"UTF-8 mark over bytes that are no UTF-8",
            "\xEF\xBB\xBF"
            "F1=\xE9",
            Encoding::utf8},
        {"UTF-8 without a mark", "F1=caf\xC3\xA9.log\r\n", Encoding::utf8},
        {"four-byte UTF-8", "F1=\xF0\x9F\x98\x80", Encoding::utf8},
        {"a code-page byte", "F1=caf\xE9.log\r\n", Encoding::bytes},
        {"UTF-8 cut short at the end", "F1=caf\xC3", Encoding::bytes},
        {"overlong UTF-8", "F1=\xC0\xAF", Encoding::bytes},
        {"UTF-8 and a code-page byte", "F1=\xC3\xA9\r\nF2=\xE9\r\n", Encoding::bytes},
        {"UTF-16 little-endian mark", "\xFF\xFE", Encoding::utf16LittleEndian},
        {"UTF-16 big-endian mark", "\xFE\xFF", Encoding::utf16BigEndian},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(encodingOf(row.bytes), row.encoding);
    }
}

// A UTF-8 file stays UTF-8 text: bytes that are no UTF-8 are never written
// into it, as they are not into a UTF-16 file; a byte file takes any bytes.
TEST(FileUpdate, NoBytesThatAreNoUtf8GoIntoAUtf8File)
{
    struct Row {
        const char* name;
        std::string before;
        std::string key;
        std::string value;
        FileUpdate expected;
    };
    // A refusal is {false, nullopt}. The lone lead byte C3 would be followed by the line's CR,
    // which cannot continue a sequence. The last row takes E8 unchecked because its file already
    // holds E9 and so is not UTF-8.
    const Row rows[] = {
        {"a code-page byte into UTF-8 without the mark", "[S]\r\nF1=caf\xC3\xA9\r\n", "F2", "caf\xE9",
            {false, std::nullopt}},
        {"a code-page byte into UTF-8 with the mark", "\xEF\xBB\xBF[S]\r\n", "F1", "\xE9", {false, std::nullopt}},
        {"a lone lead byte", "[S]\r\nF1=\xC3\xA9\r\n", "F1", "\xC3", {false, std::nullopt}},
        {"a key that is no UTF-8", "[S]\r\nF1=\xC3\xA9\r\n", "F\xE9", "a", {false, std::nullopt}},
        {"UTF-8 into UTF-8", "[S]\r\nF1=\xC3\xA9\r\n", "F1", "d\xC3\xA9j\xC3\xA0",
            {true, "[S]\r\nF1=d\xC3\xA9j\xC3\xA0\r\n"}},
        {"ASCII into UTF-8", "\xEF\xBB\xBF[S]\r\n", "F1", "a.log", {true, "\xEF\xBB\xBF[S]\r\nF1=a.log\r\n"}},
        {"a code-page byte into a byte file", "[S]\r\nF1=\xE9\r\n", "F2", "\xE8",
            {true, "[S]\r\nF1=\xE9\r\nF2=\xE8\r\n"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FileUpdate update = fileUpdate(row.before, "S", row.key, row.value);
        EXPECT_EQ(update.possible, row.expected.possible);
        EXPECT_EQ(update.bytes, row.expected.bytes);
    }
}

TEST(FileUpdate, ConvertsTheProgramsTextsAndNeverRewritesWhatItCannotHold)
{
    const std::string cyrillic = "\xD0\xB6\xD1\x83\xD1\x80.log"; // three letters Latin-1 lacks
    struct Row {
        const char* name;
        std::string before;
        std::string key;
        std::string value; // in Latin-1
        FileUpdate expected;
    };
    const Row rows[] = {
        {"UTF-8 name read back as the program holds it", "[S]\r\nF1=caf\xC3\xA9\r\n", "F1", "caf\xE9",
            {true, std::nullopt}},
        {"UTF-8 name the program cannot hold, written back", "[S]\r\nF1=" + cyrillic + "\r\n", "F1", "???.log",
            {true, std::nullopt}},
        {"the same with the UTF-8 mark", "\xEF\xBB\xBF[S]\r\nF1=" + cyrillic + "\r\n", "F1", "???.log",
            {true, std::nullopt}},
        {"a name the user changed is written", "[S]\r\nF1=" + cyrillic + "\r\n", "F1", "new.log",
            {true, "[S]\r\nF1=new.log\r\n"}},
        {"a new value goes in as UTF-8", "\xEF\xBB\xBF[S]\r\n", "F2", "d\xE9j\xE0",
            {true, "\xEF\xBB\xBF[S]\r\nF2=d\xC3\xA9j\xC3\xA0\r\n"}},
        {"a byte file takes the program's bytes", "[S]\r\nF1=a\r\n", "F1", "caf\xE9", {true, "[S]\r\nF1=caf\xE9\r\n"}},
        {"bytes that would read as UTF-8 go into an ASCII file as UTF-8", "[S]\r\nF1=a\r\n", "F1", "\xC3\xA9",
            {true, "[S]\r\nF1=\xC3\x83\xC2\xA9\r\n"}},
        {"nor turn a byte file into UTF-8 text", "[S]\r\nF1=\xE9\r\nF2=\xC3\xA9\r\n", "F1", "a", {false, std::nullopt}},
    };
    const Latin1 latin1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FileUpdate update = fileUpdate(row.before, "S", row.key, row.value, &latin1);
        EXPECT_EQ(update.possible, row.expected.possible);
        EXPECT_EQ(update.bytes, row.expected.bytes);
    }
    const std::string wide = *utf16Of("[S]\r\nF1=" + cyrillic + "\r\n", Encoding::utf16BigEndian);
    EXPECT_FALSE(fileUpdate(wide, "S", "F1", "???.log", &latin1).bytes) << "UTF-16 alike";
    EXPECT_EQ(fileUpdate(wide, "S", "F1", "caf\xE9", &latin1).bytes,
        utf16Of("[S]\r\nF1=caf\xC3\xA9\r\n", Encoding::utf16BigEndian));
}

} // namespace
} // namespace varnel::profile
