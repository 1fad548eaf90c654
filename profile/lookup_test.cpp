/*
 * Checks lookup against a table of small settings contents, from plain spellings to NUL bytes,
 * stray carriage returns and text in several encodings. One test walks the table and asks each
 * row's question twice, through lookup and through an Index built from the same content. A row
 * thus fixes a reading rule for both paths, and a new rule needs only a new row.
 */
#include "profile/encoding.hpp"
#include "profile/index.hpp"
#include "profile/lookup.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace varnel::profile {
namespace {

using namespace std::string_literals;

// With a multi-byte text, times counts characters, not bytes: 600 times "\xC3\xA9" gives 1200
// bytes.
std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

struct LookupRow {
    // Shown through SCOPED_TRACE when a check fails, so it should name the rule the row is about.
    const char* name;
    // A std::string so that a row can hold NUL bytes. Such a literal needs the s suffix, since a
    // plain one would be converted only up to its first NUL and the row would test less than it
    // shows.
    std::string content;
    std::string section;
    std::string key;
    // nullopt stands for a missing section or key, "" for a key present with an empty value;
    // comparing optionals keeps the two apart.
    std::optional<std::string> expected;
};

// The cut rows work around the limit of 1023: 1000 three-byte characters leave room for 23 of the
// 100 four-byte ones. In the byte row the lone \xE9 before the line end is not valid UTF-8, so
// bytes are counted, and 1023 bytes are 511 pairs and one \xC3. Where "A" follows the byte-order
// mark the literal is split, because the hex escape would take the A as another digit.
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
    {"a UTF-8 file's characters count, not its bytes", "[S]\r\nA=" + repeated("\xC3\xA9", 600) + "\r\n", "S", "A",
        repeated("\xC3\xA9", 600)},
    {"a UTF-8 file is cut at 1023 characters, never inside one", "[S]\r\nA=" + repeated("\xC3\xA9", 1100) + "\r\n", "S",
        "A", repeated("\xC3\xA9", 1023)},
    {"three-byte and four-byte characters after the mark",
        "\xEF\xBB\xBF[S]\r\nA=" + repeated("\xE2\x82\xAC", 1000) + repeated("\xF0\x9F\x98\x80", 100) + "\r\n", "S", "A",
        repeated("\xE2\x82\xAC", 1000) + repeated("\xF0\x9F\x98\x80", 23)},
    {"a UTF-16 file's text counts characters too",
        fileText(*utf16Of("[S]\r\nA=" + repeated("\xC3\xA9", 1100), Encoding::utf16LittleEndian)), "S", "A",
        repeated("\xC3\xA9", 1023)},
    {"a byte file counts bytes", "[S]\r\nB=\xE9\r\nA=" + repeated("\xC3\xA9", 600) + "\r\n", "S", "A",
        repeated("\xC3\xA9", 511) + "\xC3"},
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
        SCOPED_TRACE(row.name);
        EXPECT_EQ(lookup(row.content, row.section, row.key), row.expected);
        // Index gets the names exactly as lookup does, untrimmed, so trimming and the cut at NUL
        // are checked on both paths.
        EXPECT_EQ(Index(row.content).find(row.section, row.key), row.expected) << "the cached index agrees";
    }
}

} // namespace
} // namespace varnel::profile
