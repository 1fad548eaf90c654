// The encodings of settings files through each system's settings access:
// one test, the same on every system.
#include "platform/settings_file/profile.hpp"
#include "platform/settings_file/profile_files.hpp"
#include "platform/settings_file/value_reading.hpp"
#include "profile/encoding.hpp"
#include "profile/index.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnel::platform {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// Notepad's "Unicode" and "Unicode big endian": read, and written back in
// the same byte order with the mark kept.
TEST(ProfileEncoding, Utf16FilesOfEitherByteOrderAreWrittenBackInTheirOwn)
{
    for (const profile::Encoding byteOrder :
        {profile::Encoding::utf16LittleEndian, profile::Encoding::utf16BigEndian}) {
        SCOPED_TRACE(byteOrder == profile::Encoding::utf16LittleEndian ? "little-endian" : "big-endian");
        TempDir dir;
        const std::string file = (dir / "VARNEL.INI").string();
        const auto utf16 = [&](const std::string& text) { return *profile::utf16Of(text, byteOrder); };
        writeFile(file, utf16("; saved by Notepad\r\n[Files]\r\nF1=a.log\r\nS1=5\r\n"));
        SystemProfile profile;
        EXPECT_EQ(profile.read(file, "Files", "F1", "d"), "a.log");
        EXPECT_EQ(profile.read(file, "Files", "S1", "d"), "5");
        EXPECT_TRUE(profile.write(file, "Files", "F1", "a.log"));
        EXPECT_EQ(readFile(file), utf16("; saved by Notepad\r\n[Files]\r\nF1=a.log\r\nS1=5\r\n")) << "unchanged";
        EXPECT_TRUE(profile.write(file, "Files", "S1", "7"));
        EXPECT_TRUE(profile.write(file, "Log", "L", "b.log"));
        const std::string after = utf16("; saved by Notepad\r\n[Files]\r\nF1=a.log\r\nS1=7\r\n[Log]\r\nL=b.log\r\n");
        EXPECT_EQ(readFile(file), after);
        EXPECT_EQ(profile.read(file, "Log", "L", "d"), "b.log");

        // An odd byte after the mark: its text would not give it back.
        writeFile(file, after + "x");
        EXPECT_EQ(profile.read(file, "Files", "S1", "d"), "7");
        EXPECT_FALSE(profile.write(file, "Files", "S1", "8"));
        EXPECT_EQ(readFile(file), after + "x");
    }
}

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// A Unicode text as the program holds it: itself where texts are UTF-8, in
// the code page where they are not.
std::string programText(const std::string& utf8)
{
    const profile::TextConversion* conversion = profile_file::textConversion();
    return conversion ? conversion->programTextOf(utf8) : utf8;
}

// The cut of a long value counts the file's characters, never its bytes, and
// never leaves a piece of one; nor is a character lost on its way to the
// program, where nothing says it was.
TEST(ProfileEncoding, UnicodeValuesKeepTheirCharacters)
{
    const std::string e = "\xC3\xA9"; // the code pages of Western Europe hold it
    struct Row {
        const char* name;
        std::string (*bytesOf)(const std::string& text);
        int letters;
        int readBack;
    };
    const auto utf8 = [](const std::string& text) { return text; };
    const auto marked = [](const std::string& text) { return "\xEF\xBB\xBF" + text; };
    const auto utf16
        = [](const std::string& text) { return *profile::utf16Of(text, profile::Encoding::utf16LittleEndian); };
    const Row rows[] = {
        {"UTF-8 under the cut", utf8, 600, 600},
        {"UTF-8 over the cut", utf8, 1100, 1023},
        {"UTF-8 with the mark over the cut", marked, 1100, 1023},
        {"UTF-16 under the cut", utf16, 600, 600},
        {"UTF-16 over the cut", utf16, 1100, 1023},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const std::string file = (dir / "VARNEL.INI").string();
        const std::string bytes = row.bytesOf("[Files]\r\nF1=" + repeated(e, row.letters) + "\r\n");
        writeFile(file, bytes);
        SystemProfile profile;
        EXPECT_EQ(profile.read(file, "Files", "F1", "d"), programText(repeated(e, row.readBack)));
        const profile::Index index(profile::fileText(bytes));
        bool inexact = false;
        EXPECT_TRUE(valueOf(index, profile::encodingOf(bytes), "Files", "F1", &inexact));
        EXPECT_FALSE(inexact) << "no character was lost";
    }
}

// A UTF-8 file stays UTF-8 text: bytes that are no UTF-8 never go into it
// (where the program's texts are a code page, they are converted to it).
TEST(ProfileEncoding, Utf8FileTakesNoBytesThatAreNoUtf8)
{
    TempDir dir;
    const std::string file = (dir / "VARNEL.INI").string();
    const std::string before = "[Files]\r\nF1=caf\xC3\xA9.log\r\n";
    writeFile(file, before);
    SystemProfile profile;
    const bool written = profile.write(file, "Files", "F2", "d\xE9j\xE0.log");
    if (profile_file::textConversion()) {
        EXPECT_TRUE(written);
        EXPECT_EQ(readFile(file), before + "F2=d\xC3\xA9j\xC3\xA0.log\r\n");
    } else {
        EXPECT_FALSE(written);
        EXPECT_EQ(readFile(file), before);
    }
}

} // namespace
} // namespace varnel::platform
