/*
 * Pins down the settings-file rules with two tables of byte strings, one for looking a key up and
 * one for writing a key. Each lookup row is put to both the direct lookup and an index built from
 * the same content, so the two readers cannot drift apart. Each update row compares the whole
 * content after the write, which also shows that the other bytes stayed. A write that changed
 * something is then repeated and its key looked up. Rows do not depend on each other, so a rule
 * can be added as one more row.
 */
#include "profile/format.hpp"
#include "profile/index.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace varnel::profile {
namespace {

using namespace std::string_literals;

struct LookupRow {
    const char* name;
    // A std::string, so that content can hold NUL bytes; rows that need one use the s suffix,
    // since a plain literal would end at the first NUL.
    std::string content;
    // Names go in as the caller would give them, so a row can show that blanks around them and
    // text after a NUL are ignored.
    std::string section;
    std::string key;
    // nullopt stands for a missing section or key, while empty text means that the key is there
    // without a value.
    std::optional<std::string> expected;
};

// Blanks go before quotes, and only one matching pair is removed: ""x"" reads as "x" with its
// inner quotes, and a single quote stays. A header's name runs to the last "]", so "[a]b] x" names
// "a]b". Once a section matches, later copies are not searched: B in the second "[s]" is missing
// although the line is there. A "[T" without "]" does not end section S, so B=2 after it still
// belongs to S. The byte-order mark is skipped only at the very start; further in it is part of
// the key.
const std::vector<LookupRow> lookupRows = {
    {"names ignore ASCII case", "[files]\r\nf1=a\r\n", "FILES", "F1", "a"},
    {"letters beyond ASCII keep their case", "[Dat\xC3\xA9n]\r\nk=1\r\n", "DAT\xC3\x89N", "K", std::nullopt},
    {"asked names are trimmed", "[Files]\r\nF1=a\r\n", " Files \t", "\vF1 ", "a"},
    {"blanks around the line and the first = go", "[S]\r\n \t F1 \t=  a  b \x1A\f\r\n", "S", "F1", "a  b"},
    {"first = splits", "[S]\r\nB==x\r\n", "S", "B", "=x"},
    {"present empty value is empty text", "[S]\r\nA=\r\nB=   \r\n", "S", "B", ""},
    {"missing key", "[S]\r\nA=1\r\n", "S", "B", std::nullopt},
    {"missing section", "[S]\r\nA=1\r\n", "T", "A", std::nullopt},
    {"empty content", "", "S", "A", std::nullopt},
    {"line without = names nothing", "[S]\r\nA\r\n", "S", "A", std::nullopt},
    {"comment line never matches", "[S]\r\n;A=1\r\n  ;B=2\r\n", "S", ";A", std::nullopt},
    {"indented comment never matches", "[S]\r\n  ;B=2\r\n", "S", ";B", std::nullopt},
    {"# is an ordinary character", "[S]\r\n#A=1\r\n", "S", "#A", "1"},
    {"no comments at line end", "[S]\r\nA=1 ; one\r\n", "S", "A", "1 ; one"},
    {"double quotes removed", "[S]\r\nA=\"C:\\a b.log\"\r\n", "S", "A", "C:\\a b.log"},
    {"single quotes removed", "[S]\r\nA='x'\r\n", "S", "A", "x"},
    {"quotes after trimming", "[S]\r\nA=  \"x\"  \r\n", "S", "A", "x"},
    {"empty quotes read as empty", "[S]\r\nA=\"\"\r\n", "S", "A", ""},
    {"one quote alone stays", "[S]\r\nA=\"\r\n", "S", "A", "\""},
    {"unmatched quotes stay", "[S]\r\nA=\"x'\r\n", "S", "A", "\"x'"},
    {"only one pair removed", "[S]\r\nA=\"\"x\"\"\r\n", "S", "A", "\"x\""},
    {"no escapes or expansion", "[S]\r\nA=%TEMP%\\x\\n\r\n", "S", "A", "%TEMP%\\x\\n"},
    {"first matching section only", "[S]\nA=1\n[T]\n[s]\nA=2\nB=3\n", "S", "B", std::nullopt},
    {"first matching key wins", "[S]\nA=1\na=2\n", "S", "A", "1"},
    {"keys before the first header are in no section", "A=1\r\n[S]\r\n", "S", "A", std::nullopt},
    {"header with blanks and trailing text", "  [ Files ] ; note\r\nF1=x\r\n", "Files", "F1", "x"},
    {"header name runs to the last ]", "[a]b] x\r\nk=1\r\n", "a]b", "k", "1"},
    {"[ without ] is no header", "[S]\r\nA=1\r\n[T\r\nB=2\r\n", "S", "B", "2"},
    {"lone CR and mixed line ends", "[S]\rA=1\r\nB=2\nC=3\r", "S", "C", "3"},
    {"CR CR LF is two line ends", "[S]\r\r\nA=1", "S", "A", "1"},
    {"last line without line end", "[S]\r\nA=1", "S", "A", "1"},
    {"NUL ends the value", "[S]\r\nA=ab\0cd\r\n"s, "S", "A", "ab"},
    {"NUL ends the key", "[S]\r\nA\0junk=1\r\n"s, "S", "A", "1"},
    {"NUL ends the asked name", "[S]\r\nA=1\r\n", "S", "A\0B"s, "1"},
    {"at most 1023 characters", "[S]\r\nA=" + std::string(2000, 'x') + "\r\n", "S", "A", std::string(1023, 'x')},
    {"high bytes unchanged", "[S]\r\nA=\xC3\xA9\xFF\x80\r\n", "S", "A", "\xC3\xA9\xFF\x80"},
    {"byte-order mark skipped", "\xEF\xBB\xBF[S]\r\nA=1\r\n", "S", "A", "1"},
    {"byte-order mark inside is data",
        "[S]\r\n\xEF\xBB\xBF"
        "A=1\r\n",
        "S",
        "\xEF\xBB\xBF"
        "A",
        "1"},
    {"binary noise around", "\x01\xFF[\x02\r\n[S]\r\n\x7F=\x00\r\nA=ok\r\n"s, "S", "A", "ok"},
};

TEST(ProfileLookup, ReadsValuesAsTheProfileReaderDoes)
{
    for (const LookupRow& row : lookupRows) {
        // Puts the row's name into a failure message, as the rows share the same checks.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(profileLookup(row.content, row.section, row.key), row.expected);
        EXPECT_EQ(ProfileIndex(row.content).find(row.section, row.key), row.expected) << "the cached index agrees";
    }
}

struct UpdateRow {
    const char* name;
    std::string before;
    std::string section;
    std::string key;
    // The value as the caller gives it, before it is cut at a CR, LF or NUL and trimmed.
    std::string value;
    std::optional<std::string> after; // nullopt: nothing to write
};

// Added lines take the file's first line end, or CR LF if it has none. In "[S]\rA=1\n\n[T]\r" that
// is a lone CR, but B=v followed by CR would join the LF of the blank line after it and swallow
// that line, so B=v gets CR LF. A last line without a line end gets one first, or "x=1" and "[S]"
// would run together. A new key goes before the section's trailing blank lines. A replaced value
// runs to the line end, so blanks and text after a NUL go with it, while the key's spelling and
// the spacing before the value stay.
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
    {"value written without blanks around", "[S]\r\n", "S", "k", " \t v  w \t", "[S]\r\nk=v  w\r\n"},
    {"value cut at CR LF cannot inject lines", "[S]\r\nk=1\r\n", "S", "k", "v\r\n[X]\r\ny=1", "[S]\r\nk=v\r\n"},
    {"value cut at a lone LF", "", "S", "k", "v\ny=1", "[S]\r\nk=v\r\n"},
    {"value cut at NUL", "", "S", "k", "v\0w"s, "[S]\r\nk=v\r\n"},
    {"quotes written as given", "", "S", "k", "\"a b\"", "[S]\r\nk=\"a b\"\r\n"},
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
        const std::optional<std::string> after = profileUpdate(row.before, row.section, row.key, row.value);
        // Comparing the optionals also tells "nothing to write" from a write that gives the same
        // bytes.
        EXPECT_EQ(after, row.after);
        // Rows that expect no write have no new content to try again; for names that are not
        // writable the key would not be found either.
        if (after) {
            // This holds for a value given in quotes too: after k="a b" is written, a read gives a
            // b without them, yet writing "a b" in quotes again must count as no change.
            EXPECT_EQ(profileUpdate(*after, row.section, row.key, row.value), std::nullopt)
                << "a repeat changes nothing";
            // Only presence is checked, because a read may rightly differ from the row's value: "
            // \t v  w \t" reads back as "v  w", and a value in quotes comes back without them.
            EXPECT_TRUE(profileLookup(*after, row.section, row.key).has_value());
        }
    }
}

} // namespace
} // namespace varnel::profile
