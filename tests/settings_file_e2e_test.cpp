// The settings file across runs of the real program: what one start writes
// back is what the next one reads, so both measure the same file.
#include "tests/support/run_log_e2e.hpp"

#include <filesystem>
#include <string>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

using SettingsFileTest = ProgramTest;

// Names that a read takes from inside quotes: written back bare they would
// read as another name at the next start, and that file would be deleted.
TEST_F(SettingsFileTest, QuotedNamesNameTheSameFileAtTheNextStart)
{
    struct Row {
        const char* name;
        std::string line; // the F1 line as the user wrote it
        std::string file; // the file it names
        std::string other; // the file a bare write-back would name
    };
    const Row rows[] = {
        {"leading blanks", "F1=\"  lead.log\"", "  lead.log", "lead.log"},
        {"a quoted quote pair", "F1=\"'q.log'\"", "'q.log'", "q.log"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string settings = "[Files]\r\n" + row.line + "\r\nS1=5\r\n";
        writeFile(dir / "VARNEL.INI", settings);
        writeFile(dir / row.other, "not to be deleted");
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            fs::remove(dir / "VARNEL.LOG");
            writeFile(dir / row.file, "0123456789");
            runAutomatic();
            EXPECT_EQ(reportLines(), crlfLines({"D - File #1: " + row.file + " (10/5 bytes)"}));
            EXPECT_FALSE(fs::exists(dir / row.file));
            EXPECT_EQ(readFile(dir / row.other), "not to be deleted");
            EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings) << "the line stands as the user wrote it";
        }
        fs::remove(dir / row.other);
    }
}

} // namespace
} // namespace varnel::test
