// Names as a message shows them, on every system: absolute, and with
// control characters escaped so a name can neither end a line nor steer a
// terminal.
#include "platform/shown_path.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;

TEST(ShownPathContract, RelativeNamesAreJoinedToTheCurrentFolder)
{
    test::TempDir dir;
    const test::CurrentDir here(dir.path());
    fs::create_directories(dir / "logs");
    const fs::path expected = fs::current_path() / "logs" / "app.log";
    for (const char* name : {".\\logs\\app.log", "logs\\app.log", "logs/app.log"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fs::path(absolutePath(name)).lexically_normal(), expected.lexically_normal());
        EXPECT_TRUE(fs::path(absolutePath(name)).is_absolute());
    }
    EXPECT_EQ(absolutePath(expected.string()), expected.string());
}

struct EscapeRow {
    const char* name;
    std::string_view text;
    std::string_view shown;
};

TEST(ShownPathContract, ControlCharactersAreEscaped)
{
    const EscapeRow rows[] = {
        {"plain", "app.log", "app.log"},
        {"line end", "a\nb", "a\\nb"},
        {"carriage return", "a\rb", "a\\rb"},
        {"tab", "a\tb", "a\\tb"},
        {"escape", "a\x1b[2Jb", "a\\x1b[2Jb"},
        {"delete", "a\x7f", "a\\x7f"},
        {"NUL", std::string_view("a\0b", 3), "a\\x00b"},
        {"UTF-8 stays", "caf\xc3\xa9.log", "caf\xc3\xa9.log"},
        {"backslash stays", ".\\VARNEL.LOG", ".\\VARNEL.LOG"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(escapedText(row.text), row.shown);
    }
}

} // namespace
} // namespace varnel::platform
