// The ANSI code page against Unicode text, as the settings of a UTF-8 or
// UTF-16 file reach the program.
#include "platform/settings_file/win32/code_page.hpp"

#include "platform/settings_file/profile.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <windows.h>

namespace varnel::platform {
namespace {

// Whether the code page holds the character exactly.
bool holds(const wchar_t* character)
{
    char ansi[8] = {};
    BOOL lossy = FALSE;
    // A character the code page lacks still converts, to the default one, with a positive count,
    // so `lossy` has to be asked too. The no-best-fit flag keeps a look-alike from passing as the
    // character itself.
    return WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, character, -1, ansi, sizeof ansi, nullptr, &lossy) > 0
        && !lossy;
}

TEST(AnsiCodePage, GivesExactNamesOrNamesOfNoFile)
{
    // The rows expect e acute to be held and the Cyrillic letters and the a macron to be lost;
    // under another kind of code page their expected texts would not apply.
    if (!holds(L"\u00e9") || holds(L"\u0436") || holds(L"\u0101"))
        GTEST_SKIP() << "needs a Western code page (e acute, no Cyrillic, no a macron)";
    char eAcute[8] = {};
    // The length -1 converts the terminating zero too, so `eAcute` can be read as a C string
    // below.
    ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, L"\u00e9", -1, eAcute, sizeof eAcute, nullptr, nullptr), 0);
    struct Row {
        const char* name;
        std::string utf8;
        std::string ansi;
        bool exact;
    };
    const Row rows[] = {
        {"ASCII", "C:\\logs\\a.log", "C:\\logs\\a.log", true},
        {"a letter of the code page", "caf\xC3\xA9.log", "caf" + std::string(eAcute) + ".log", true},
        {"letters it lacks", "\xD0\xB6\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB.log", "??????.log", false},
        {"no look-alike for a letter it lacks", "\xC4\x81.log", "?.log", false},
        {"no long-path prefix made of a lost letter", "\\\\\xD0\xB6\\C:\\x.log", "\\\\*\\C:\\x.log", false},
        {"no object prefix made of lost letters", "\\\xD0\xB6\xD0\xB6\\C:\\x.log", "\\**\\C:\\x.log", false},
        {"a prefix of its own stays", "\\\\?\\C:\\x.log", "\\\\?\\C:\\x.log", true},
        {"bytes that are no UTF-8", "\xE9.log", "?.log", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const AnsiCodePage::Text text = AnsiCodePage::ansiOf(row.utf8);
        EXPECT_EQ(text.text, row.ansi);
        EXPECT_EQ(text.exact, row.exact);
        // Lost letters cannot come back from "?", so only exact rows are converted back.
        if (row.exact) {
            EXPECT_EQ(AnsiCodePage::utf8Of(text.text), row.utf8);
        }
    }
}

// Notepad's UTF-8, with its mark or without: names come in the code page and
// go back as UTF-8; one the code page cannot hold stays as it was written.
TEST(AnsiCodePage, Utf8SettingsFilesAreReadAndWrittenThroughIt)
{
    if (!holds(L"\u00e9") || holds(L"\u0436"))
        GTEST_SKIP() << "needs a code page with e acute and without Cyrillic";
    char eAcute[8] = {};
    ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, L"\u00e9", -1, eAcute, sizeof eAcute, nullptr, nullptr), 0);
    const std::string e(eAcute);
    const std::string cyrillic = "\xD0\xB6\xD1\x83\xD1\x80.log";
    for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(mark.empty() ? "without a mark" : "with the mark");
        test::TempDir dir;
        const std::string file = (dir / "VARNEL.INI").string();
        const std::string before = mark + "[Files]\r\nF1=caf\xC3\xA9.log\r\nF2=" + cyrillic + "\r\n";
        test::writeFile(file, before);
        SystemProfile profile;
        EXPECT_EQ(profile.read(file, "Files", "F1", ""), "caf" + e + ".log");
        EXPECT_EQ(profile.read(file, "Files", "F2", ""), "???.log");
        EXPECT_TRUE(profile.write(file, "Files", "F1", "caf" + e + ".log"));
        EXPECT_TRUE(profile.write(file, "Files", "F2", "???.log"));
        EXPECT_EQ(test::readFile(file), before) << "what was read is written back as it stood";
        EXPECT_TRUE(profile.write(file, "Files", "F3", "d" + e + "j" + e));
        EXPECT_EQ(test::readFile(file), before + "F3=d\xC3\xA9j\xC3\xA9\r\n");
        EXPECT_TRUE(profile.write(file, "Files", "F2", "new.log"));
        EXPECT_EQ(
            test::readFile(file), mark + "[Files]\r\nF1=caf\xC3\xA9.log\r\nF2=new.log\r\nF3=d\xC3\xA9j\xC3\xA9\r\n");
    }
}

} // namespace
} // namespace varnel::platform
