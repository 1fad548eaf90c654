// The encodings of settings files through each system's settings access:
// one test, the same on every system.
#include "platform/settings_file/profile.hpp"
#include "profile/encoding.hpp"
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

} // namespace
} // namespace varnel::platform
