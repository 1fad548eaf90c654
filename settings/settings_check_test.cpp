/*
 * Runs the settings check on small settings files held in memory and compares the messages, their
 * order and their weight with what is expected. Each content string is used twice: TextProfile
 * answers the reads that fill ProgramValues, and IndexedText supplies the sections the check walks
 * through, so both must be built from the same string. problemsOf joins these steps for the full
 * check, while the test of the dangerous problems does them itself to pass another scope. The last
 * test calls spellingDistance directly.
 */
#include "settings/settings_check.hpp"

#include "platform/settings_file/profile.hpp"
#include "settings/settings.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace varnel::settings {
namespace {

// A settings file held in memory and read through the profile engine's own
// lookup, as the program reads it.
class TextProfile final : public platform::Profile {
public:
    explicit TextProfile(std::string content) : m_content(std::move(content)) { }
    std::string read(
        std::string_view, std::string_view section, std::string_view key, std::string_view defaultValue) override;
    // The check only reads, so a write is refused rather than imitated.
    bool write(std::string_view, std::string_view, std::string_view, std::string_view) override { return false; }

private:
    std::string m_content;
};

} // namespace
} // namespace varnel::settings

#include "profile/index.hpp"
#include "profile/lookup.hpp"

namespace varnel::settings {
namespace {

// The text of `content` as the system's profile gives it: from the index
// the reads parse.
struct IndexedText {
    // The index stays a member beside the text filled from it, so anything the text merely refers
    // to there lives as long as the text does.
    explicit IndexedText(const std::string& content) : index(content)
    {
        text.whole = index.content();
        for (const auto& section : index.sections())
            text.sections.push_back({section.name, section.body});
    }
    profile::Index index;
    platform::Profile::Text text;
};

// The file name is ignored, so any name reads the same content. The default stands in only when
// the lookup finds nothing; a value that is found is returned even if empty.
std::string TextProfile::read(
    std::string_view, std::string_view section, std::string_view key, std::string_view defaultValue)
{
    const auto value = profile::lookup(m_content, section, key);
    return value ? *value : std::string(defaultValue);
}

// Runs the check in its default scope, everything, and returns the messages in the order found.
// Only a folder named exactly "gone" counts as missing, so the other rows can use paths such as
// .\VARNEL.LOG without a folder message. firstWeight is left untouched when there are no problems,
// so the caller must set it beforehand.
std::vector<std::string> problemsOf(const std::string& content, SettingsProblem::Weight* firstWeight = nullptr)
{
    TextProfile profile(content);
    Settings settings(profile);
    ProgramValues values;
    settings.readSettings(values);
    const IndexedText indexed(content);
    const auto problems
        = settingsProblems(indexed.text, values, [](std::string_view folder) { return folder != "gone"; });
    std::vector<std::string> texts;
    for (const auto& problem : problems)
        texts.push_back(problem.text);
    if (firstWeight && !problems.empty())
        *firstWeight = problems.front().weight;
    return texts;
}

// The problems must match in full and in order, but the weight is compared for the first one only.
// A row that expects no problems keeps the default weight, advice.
struct CheckRow {
    const char* name;
    std::string content;
    std::vector<std::string> problems;
    SettingsProblem::Weight weight = SettingsProblem::Weight::advice; // of the first
};

// One definition with a name and a size limit, which gives no problem by itself. It ends inside
// [Files], so a key appended without a new header, such as Stil3=1, lands in that section.
const std::string limited = "[Files]\r\nF1=app.log\r\nS1=10\r\n";

// Messages about names and written numbers come before those about the values read, because the
// check walks the sections first. That is why Sise1 is reported ahead of the missing size limit it
// causes.
TEST(SettingsCheck, EachProblemIsNamedWithWhatWasMostLikelyMeant)
{
    using W = SettingsProblem::Weight;
    // Several rows sit right at a boundary. A dated name of 89 characters grows by 12 to 101, one
    // over the 100 allowed, and a trim size of 10 equals its limit of 10, which already counts as
    // not below it. [Fles] is one slip from [Files], and a name of four letters is allowed one, so
    // it gets a suggestion; [Backup] is allowed two and is still too far from every known section.
    // The string with the escape character is split because the 1 after \x1b would otherwise be
    // taken as another hex digit.
    const CheckRow rows[] = {
        {"nothing wrong", limited + "[Trim]\r\nT1=5\r\n[Log]\r\nL=.\\VARNEL.LOG\r\nS=1000\r\n; a comment\r\n", {}},
        {"misspelled size limit: same number first", "[Files]\r\nF1=app.log\r\nSise1=10\r\n",
            {"Sise1 in [Files] is no key Varnel knows; did you mean S1?",
                "definition 1 (F1=app.log) has no size limit (S1 reads 0): every non-empty file is deleted"},
            W::dangerous},
        {"another definition's number is kept", limited + "Stil3=1\r\nSize12=4\r\n",
            {"Stil3 in [Files] is no key Varnel knows; did you mean S3?",
                "Size12 in [Files] is no key Varnel knows; did you mean S12?"},
            W::dangerous},
        {"a key of another section", limited + "T1=5\r\n", {"T1 in [Files] belongs in [Trim] and is not read here"},
            W::dangerous},
        {"a number beyond the table", limited + "F16=x.log\r\n",
            {"F16 in [Files] is not read: definitions are numbered 1 to 15"}, W::dangerous},
        {"misspelled section", "[Fles]\r\nF1=app.log\r\n" + limited,
            {"[Fles] is no section Varnel knows; did you mean [Files]?"}},
        {"another program's section", limited + "[Backup]\r\nPath=x\r\n", {"[Backup] is no section Varnel knows"}},
        {"unknown key outside the pass's sections", limited + "[Log]\r\nLL=x\r\n",
            {"LL in [Log] is no key Varnel knows; did you mean L?"}},
        {"a key before any section", "F1=x\r\n" + limited, {"F1 stands before any section and is not read"}},
        {"a second files section", limited + "[Files]\r\nF2=b.log\r\n",
            {"[Files] stands a second time; only the first is read, so its keys here count for nothing"}, W::dangerous},
        {"group separator", "[Files]\r\nF1=app.log\r\nS1=5,000\r\n", {"S1=5,000 in [Files] reads as 5"}, W::dangerous},
        {"unit letter", "[Files]\r\nF1=app.log\r\nS1=100\r\n[Trim]\r\nT1=10M\r\n",
            {"T1=10M in [Trim] reads as 10; it is not used, and the file is left whole"}, W::dangerous},
        {"plus sign", "[Files]\r\nF1=app.log\r\nS1=+50\r\n",
            {"S1=+50 in [Files] reads as 0",
                "definition 1 (F1=app.log) has no size limit (S1 reads 0): every non-empty file is deleted"},
            W::dangerous},
        {"fraction", "[Files]\r\nF1=app.log\r\nS1=10.5\r\n", {"S1=10.5 in [Files] reads as 10"}, W::dangerous},
        {"exponent that reads as meant", "[Files]\r\nF1=app.log\r\nS1=1.0e3\r\n", {}},
        {"leading zeros read as written", "[Files]\r\nF1=app.log\r\nS1=0010\r\n", {}},
        {"number in use in words", "[Number]\r\nNumber=2 files\r\n" + limited,
            {"Number=2 files in [Number] reads as 2"}, W::dangerous},
        {"number in use above 15", "[Number]\r\nNumber=16\r\n",
            {"Number=16 in [Number] is above 15: every start is refused and nothing is checked"}},
        {"trim at its limit", limited + "[Trim]\r\nT1=10\r\n",
            {"T1=10 in [Trim] is not below S1=10: the file is never trimmed"}},
        {"name too long", "[Files]\r\nF1=" + std::string(101, 'a') + "\r\nS1=1\r\n",
            {"F1 in [Files] is longer than 100 characters: definition 1 is reported N and its file left alone"}},
        {"dated name too long", "[Files]\r\nF1=" + std::string(89, 'a') + "\r\nY1=1\r\n",
            {"F1 in [Files] with its date is longer than 100 characters: definition 1 is reported N and its file "
             "left alone"}},
        {"run-log path too long", limited + "[Log]\r\nL=" + std::string(41, 'l') + "\r\n",
            {"L in [Log] is longer than 40 characters: no run log is written"}},
        {"definitions beyond the number in use are not looked at",
            "[Number]\r\nNumber=1\r\n" + limited + "F2=b.log\r\n", {}},
        {"a control character is shown escaped",
            "[Files]\r\nF1=app.log\r\nS\x1b"
            "1=1\r\nS1=1\r\n",
            {"S\\x1b1 in [Files] is no key Varnel knows; did you mean S1?"}, W::dangerous},
        {"names match without case", "[files]\r\nf1=app.log\r\ns1=10\r\n[TRIM]\r\nt1=5\r\n", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts as advice to match the rows without problems, for which problemsOf does not set
        // it.
        SettingsProblem::Weight weight = SettingsProblem::Weight::advice;
        EXPECT_EQ(problemsOf(row.content, &weight), row.problems);
        EXPECT_EQ(weight, row.weight);
    }
}

TEST(SettingsCheck, EveryStartLooksOnlyAtTheDangerousOnes)
{
    // Mixes problems to report with ones to pass over. [Fles] and [Backup] are unknown sections,
    // so even S1=5,000 inside one is skipped. LL is an unknown key in [Log], where such a slip is
    // only advice, yet S=1x there is reported because a misread number is dangerous in any known
    // section. The repeated [Files] counts and the repeated [Log] does not.
    const std::string content = "[Fles]\r\nF1=x\r\n[Backup]\r\nS1=5,000\r\n[Files]\r\nF1=gone/app.log\r\nSise1=10\r\n"
                                "S2=5,000\r\n[Trim]\r\nTT1=3\r\n[Log]\r\nLL=1\r\nS=1x\r\n[Files]\r\nF3=x\r\n[Log]\r\n";
    TextProfile profile(content);
    Settings settings(profile);
    ProgramValues values;
    settings.readSettings(values);
    std::vector<std::string> texts;
    const IndexedText indexed(content);
    // Every folder is said to be missing, so a folder check made in this scope would add an advice
    // message and fail the test.
    for (const auto& problem : settingsProblems(
             indexed.text, values, [](std::string_view) { return false; }, CheckScope::dangerousOnly)) {
        EXPECT_EQ(problem.weight, SettingsProblem::Weight::dangerous) << problem.text;
        texts.push_back(problem.text);
    }
    // All five come from the walk through the sections, so they follow the order of the file. The
    // size limit missing from definition 1 is not among them, as the values read are not checked
    // in this scope.
    EXPECT_EQ(texts,
        (std::vector<std::string>{"Sise1 in [Files] is no key Varnel knows; did you mean S1?",
            "S2=5,000 in [Files] reads as 5", "TT1 in [Trim] is no key Varnel knows; did you mean T1?",
            "S=1x in [Log] reads as 1",
            "[Files] stands a second time; only the first is read, so its keys here count for nothing"}));
}

TEST(SettingsCheck, MissingFoldersAreNamed)
{
    const auto problems = problemsOf("[Files]\r\nF1=gone/app.log\r\nS1=1\r\n[Log]\r\nL=gone\\VARNEL.LOG\r\n");
    // Stops the test here if the count differs, since the lines below index both entries.
    ASSERT_EQ(problems.size(), 2u);
    // Only the start and end are compared, which leaves open how the path between them is shown.
    EXPECT_TRUE(problems[0].starts_with("the folder of definition 1 (F1=gone/app.log), ")) << problems[0];
    EXPECT_TRUE(problems[0].ends_with("gone, does not exist")) << problems[0];
    EXPECT_TRUE(problems[1].starts_with("the folder of the run log (L=gone\\VARNEL.LOG), ")) << problems[1];
}

TEST(SettingsCheck, SpellingDistanceCountsSlips)
{
    EXPECT_EQ(spellingDistance("Files", "Fles"), 1);
    EXPECT_EQ(spellingDistance("Files", "FILES"), 0);
    // Two swapped neighbours count as one slip, not as two changed letters.
    EXPECT_EQ(spellingDistance("Trim", "Tirm"), 1);
    // The three letters i, s and e are inserted. F1 would need a changed letter as well, four in
    // all, which is why Sise1 is taken to mean S1.
    EXPECT_EQ(spellingDistance("S1", "Sise1"), 3);
    EXPECT_EQ(spellingDistance("", "abc"), 3);
}

} // namespace
} // namespace varnel::settings
