// varnel.exe with settings files in Unicode, as Notepad saves them: the names
// come in the ANSI code page, and one the code page cannot hold names no
// file and stays in the file as it was written.
#include "profile/encoding.hpp"
#include "tests/support/run_log_e2e.hpp"

#include <filesystem>
#include <string>
#include <windows.h>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

using CodePageTest = ProgramTest;

// "café.log" in the ANSI code page; empty when the code page has no é.
std::string ansiCafe()
{
    char ansi[16] = {};
    BOOL lossy = FALSE;
    const int length
        = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, L"caf\u00e9.log", -1, ansi, sizeof ansi, nullptr, &lossy);
    return length > 0 && !lossy ? std::string(ansi) : std::string();
}

TEST_F(CodePageTest, UnicodeSettingsNameFilesInTheCodePageAndKeepWhatItCannotHold)
{
    const std::string cafe = ansiCafe();
    if (cafe.empty())
        GTEST_SKIP() << "the ANSI code page has no e acute";
    const std::string text = "; saved by Notepad\r\n[Number]\r\nNumber=2\r\n[Files]\r\nF1=caf\xC3\xA9.log\r\nS1=5\r\n"
                             "F2=\xD0\xB6\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB.log\r\nS2=5\r\n";
    struct Row {
        const char* name;
        std::string bytes;
    };
    const Row rows[] = {
        {"UTF-8", text},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text},
        {"UTF-16", *profile::utf16Of(text, profile::Encoding::utf16LittleEndian)},
        {"UTF-16 big-endian", *profile::utf16Of(text, profile::Encoding::utf16BigEndian)},
    };
    const fs::path cafeFile = dir.path() / fs::path(u8"caf\u00e9.log");
    const fs::path cyrillicFile = dir.path() / fs::path(u8"\u0436\u0443\u0440\u043d\u0430\u043b.log");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(dir / "VARNEL.INI", row.bytes);
        writeFile(cyrillicFile, "0123456789");
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            fs::remove(dir / "VARNEL.LOG");
            writeFile(cafeFile, "0123456789");
            const ProgramResult result = runVarnel({"/A"});
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_NE(result.standardError.find("F2 of [Files] in "), std::string::npos) << result.standardError;
            EXPECT_NE(result.standardError.find("the ANSI code page cannot hold"), std::string::npos);
            EXPECT_EQ(reportLines(),
                crlfLines({"D - File #1: " + cafe + " (10/5 bytes)", "N - File #2: ??????.log (0/5 bytes)"}));
            EXPECT_FALSE(fs::exists(cafeFile));
            EXPECT_EQ(readFile(cyrillicFile), "0123456789") << "no file of another name was touched";
            EXPECT_EQ(readFile(dir / "VARNEL.INI"), row.bytes) << "the file's bytes stay as they are";
        }
    }
}

} // namespace
} // namespace varnel::test
