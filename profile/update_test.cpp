/*
 * Checks writing in two ways: a table compares the whole content after one write byte for byte,
 * and a second test writes awkward values into several starting contents and reads them back
 * through lookup. Both then write the same value again and expect nullopt, since a write that has
 * taken effect must leave nothing to change. Everything works on strings in memory, and each case
 * starts from its own content.
 */
#include "profile/lookup.hpp"
#include "profile/update.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace varnel::profile {
namespace {

using namespace std::string_literals;

struct UpdateRow {
    const char* name;
    std::string before;
    std::string section;
    std::string key;
    std::string value;
    // Rows reach nullopt in two ways: the key already reads as the value, or the names cannot be
    // written.
    std::optional<std::string> after; // nullopt: nothing to write
};

// In the row about a lone CR before an LF, new lines would end in CR, as the first line does. The
// insertion point after "A=1\n" is followed by the LF of an empty line, so "B=v\r" would merge
// with it into one CR LF and lose that line; the new line ends in CR LF instead. In the row with
// 1023 a's, old and new values differ only in character 1024: both read alike through lookup, yet
// the write must happen because values are compared uncut.
const std::vector<UpdateRow> updateRows = {
    {"new file", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
    {"new section at the end", "[A]\r\nx=1\r\n", "S", "k", "v", "[A]\r\nx=1\r\n[S]\r\nk=v\r\n"},
    {"LF file stays LF", "[A]\nx=1\n", "S", "k", "v", "[A]\nx=1\n[S]\nk=v\n"},
    {"lone CR file stays CR", "[S]\rA=1\r", "S", "B", "v", "[S]\rA=1\rB=v\r"},
    {"first line's line end is used", "[A]\nx=1\r\n", "A", "k", "v", "[A]\nx=1\r\nk=v\n"},
    {"missing final line end added first", "[A]\nx=1", "S", "k", "v", "[A]\nx=1\n[S]\nk=v\n"},
    {"new key after the section's last non-blank line", "[S]\r\na=1\r\n; c\r\n\r\n \r\n[T]\r\nb=2\r\n", "S", "k", "v",
        "[S]\r\na=1\r\n; c\r\nk=v\r\n\r\n \r\n[T]\r\nb=2\r\n"},
    {"new key in a header-only section at the end", "[S]", "S", "k", "v", "[S]\r\nk=v\r\n"},
    {"new key goes to the first of duplicate sections", "[S]\na=1\n[S]\nk=old\n", "s", "K", "v",
        "[S]\na=1\nK=v\n[S]\nk=old\n"},
    {"a lone CR line end never joins a following LF", "[S]\rA=1\n\n[T]\r", "S", "B", "v", "[S]\rA=1\nB=v\r\n\n[T]\r"},
    {"replace keeps position, spelling and spacing", "[files]\r\n  F1 = old value  \r\nF2=x\r\n", "FILES", "f1", "new",
        "[files]\r\n  F1 = new\r\nF2=x\r\n"},
    {"replace with empty leaves no trailing blank", "[S]\r\nA = old\r\n", "S", "A", "", "[S]\r\nA =\r\n"},
    {"replace drops text after a NUL", "[S]\r\nA=x\0junk\r\nB=1\r\n"s, "S", "A", "y", "[S]\r\nA=y\r\nB=1\r\n"},
    {"replace at the last line without line end", "[S]\r\nA=1", "S", "A", "2", "[S]\r\nA=2"},
    {"same value changes nothing", "[S]\r\nk=v\r\n", "S", "k", "v", std::nullopt},
    {"same value in quotes changes nothing", "[S]\r\nk=\"a b\"  \r\n", "S", "k", "a b", std::nullopt},
    {"same empty value changes nothing", "[S]\r\nk=\r\n", "S", "k", "", std::nullopt},
    {"value differing past what a read gives back is written", "[S]\r\nk=" + std::string(1023, 'a') + "b\r\n", "S", "k",
        std::string(1023, 'a') + "c", "[S]\r\nk=" + std::string(1023, 'a') + "c\r\n"},
    {"trailing blanks dropped, leading ones kept inside quotes", "[S]\r\n", "S", "k", " \t v  w \t",
        "[S]\r\nk=\" \t v  w\"\r\n"},
    {"value cut at CR LF cannot inject lines", "[S]\r\nk=1\r\n", "S", "k", "v\r\n[X]\r\ny=1", "[S]\r\nk=v\r\n"},
    {"value cut at a lone LF", "", "S", "k", "v\ny=1", "[S]\r\nk=v\r\n"},
    {"value cut at NUL", "", "S", "k", "v\0w"s, "[S]\r\nk=v\r\n"},
    {"a quoted value is quoted once more", "", "S", "k", "\"a b\"", "[S]\r\nk=\"\"a b\"\"\r\n"},
    {"a replaced value gets its quotes too", "[S]\r\nF1 = lead.log\r\n", "S", "F1", "  lead.log",
        "[S]\r\nF1 = \"  lead.log\"\r\n"},
    {"a value read from quotes keeps them", "[S]\r\nF1=\"  lead.log\"\r\n", "S", "F1", "  lead.log", std::nullopt},
    {"a value read from a quoted quote pair keeps its spelling", "[S]\r\nF1=\"'q.log'\"\r\n", "S", "F1", "'q.log'",
        std::nullopt},
    {"a quote pair read as its inside is no longer that value", "[S]\r\nF1='q.log'\r\n", "S", "F1", "'q.log'",
        "[S]\r\nF1=\"'q.log'\"\r\n"},
    {"quotes that need none stay when the value is the same", "[S]\r\nF1='q.log'\r\n", "S", "F1", "q.log",
        std::nullopt},
    {"high bytes written unchanged", "", "S", "k", "\xC3\xA9\xFF", "[S]\r\nk=\xC3\xA9\xFF\r\n"},
    {"byte-order mark kept", "\xEF\xBB\xBF[S]\r\nk=1\r\n", "S", "k", "2", "\xEF\xBB\xBF[S]\r\nk=2\r\n"},
    {"byte-order mark alone", "\xEF\xBB\xBF", "S", "k", "v", "\xEF\xBB\xBF[S]\r\nk=v\r\n"},
    {"keys before any section are not the section's", "k=1\r\n", "S", "k", "v", "k=1\r\n[S]\r\nk=v\r\n"},
    {"asked names trimmed when written", "", " S ", "\tk ", "v", "[S]\r\nk=v\r\n"},
    {"unknown keys, comments and blank lines kept",
        ";top\r\n\r\n[X]\r\nq=1\r\n[S]\r\n; note\r\nzz = 9 ; x\r\n\r\n[Y]\r\n", "S", "zz", "3",
        ";top\r\n\r\n[X]\r\nq=1\r\n[S]\r\n; note\r\nzz = 3\r\n\r\n[Y]\r\n"},
    {"key holding = is not writable", "", "S", "a=b", "v", std::nullopt},
    {"key starting with ; is not writable", "", "S", ";a", "v", std::nullopt},
    {"key starting with [ is not writable", "", "S", "[a", "v", std::nullopt},
    {"key holding a line break is not writable", "", "S", "a\r\nb", "v", std::nullopt},
    {"empty section is not writable", "", " ", "k", "v", std::nullopt},
    {"section holding a line break is not writable", "", "S\n[T]", "k", "v", std::nullopt},
};

TEST(ProfileUpdate, ChangesOnlyTheKeysLine)
{
    for (const UpdateRow& row : updateRows) {
        SCOPED_TRACE(row.name);
        const std::optional<std::string> after = updatedContent(row.before, row.section, row.key, row.value);
        EXPECT_EQ(after, row.after);
        // A nullopt result has no new content to write to again or to read from.
        if (after) {
            EXPECT_EQ(updatedContent(*after, row.section, row.key, row.value), std::nullopt)
                << "a repeat changes nothing";
            // Only presence is checked, because row.value may not be what reads back: "v\0w" is
            // stored as "v".
            EXPECT_TRUE(lookup(*after, row.section, row.key).has_value());
        }
    }
}

// Whatever the content around it, a written value reads back as itself.
TEST(ProfileUpdate, AWrittenValueReadsBackAsItself)
{
    struct Value {
        const char* name;
        std::string value;
        // Differs from value where the write cuts at a line break or NUL or drops trailing blanks.
        std::string readBack;
    };
    // Quotes are added only where a read would otherwise strip something. " a\"" starts with a
    // blank, so it is stored inside a further pair, and the read removes just that outer pair.
    // "'x\"" has unlike ends and is stored as given. The last value is 1 + 1022 = 1023 characters
    // and 1025 once stored in quotes; the read takes the quotes off before it cuts at 1023, so
    // nothing is lost.
    const Value values[] = {
        {"plain", "a.log", "a.log"},
        {"inner blanks", "C:\\my logs\\a b.log", "C:\\my logs\\a b.log"},
        {"leading blanks", "  lead.log", "  lead.log"},
        {"leading tab", "\tlead.log", "\tlead.log"},
        {"leading form feed and 0x1A", "\f\x1Alead.log", "\f\x1Alead.log"},
        {"trailing blanks dropped", "trail.log \t ", "trail.log"},
        {"double-quoted", "\"q.log\"", "\"q.log\""},
        {"single-quoted", "'q.log'", "'q.log'"},
        {"a pair of quotes alone", "\"\"", "\"\""},
        {"quoted with leading blanks inside", "\"  x\"", "\"  x\""},
        {"leading blank and closing quote", " a\"", " a\""},
        {"one quote alone", "\"", "\""},
        {"mismatched quotes", "'x\"", "'x\""},
        {"quote at the start only", "\"x", "\"x"},
        {"empty", "", ""},
        {"blanks only", "   ", ""},
        {"cut at a line break", "  a\r\nb=1", "  a"},
        {"1023 characters after a blank", " " + std::string(1022, 'x'), " " + std::string(1022, 'x')},
    };
    // The starts cover each branch of a write: no section yet, a section without the key, and a
    // key to replace. The last two replace a quoted value with blanks around it, and an empty
    // value on a line without a line end.
    const char* contents[] = {"", "[S]\r\n", "[S]\r\nk=old\r\n", "[S]\r\nk =  \"old\"  \r\nn=1\r\n", "[S]\nk="};
    for (const Value& row : values) {
        for (const char* content : contents) {
            SCOPED_TRACE(std::string(row.name) + " into \"" + content + "\"");
            const std::optional<std::string> after = updatedContent(content, "S", "k", row.value);
            // The names are writable here, so nullopt means the content already reads as the
            // value, as when "" goes into "[S]\nk=". The unchanged content must then pass the same
            // checks.
            const std::string written = after ? *after : std::string(content);
            EXPECT_EQ(lookup(written, "S", "k"), row.readBack);
            EXPECT_EQ(updatedContent(written, "S", "k", row.value), std::nullopt) << "a repeat changes nothing";
        }
    }
}

} // namespace
} // namespace varnel::profile
