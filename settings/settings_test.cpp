#include "settings/settings.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace varnel::settings {
namespace {

// An in-memory settings file that records the order of reads and writes.
class RecordingProfile final : public platform::Profile {
public:
    // An absent entry stands for a missing key, an entry with empty text for a key that is present
    // but empty.
    std::map<std::string, std::string> values; // "Section/Key" -> value
    std::vector<std::string> reads;
    std::vector<std::string> writes;

    std::string read(std::string_view fileName, std::string_view section, std::string_view key,
        std::string_view defaultValue) override
    {
        // No test passes a file name, so this also checks the constructor's default.
        EXPECT_EQ(fileName, ".\\VARNEL.INI");
        const std::string name = std::string(section) + "/" + std::string(key);
        reads.push_back(name);
        const auto it = values.find(name);
        return it == values.end() ? std::string(defaultValue) : it->second;
    }

    bool write(std::string_view, std::string_view section, std::string_view key, std::string_view value) override
    {
        const std::string name = std::string(section) + "/" + std::string(key);
        writes.push_back(name + "=" + std::string(value));
        // Stored as well as recorded, so a later read would give the new text.
        values[name] = value;
        return true;
    }

    // Each look at the file is another version of it.
    ReadMark readMark(std::string_view) override { return {++generation}; }

    bool writeBack(const ReadMark& mark, std::string_view, std::string_view section, std::string_view key,
        std::string_view value) override
    {
        writes.push_back("into version " + std::to_string(mark.generation) + ": " + std::string(section) + "/"
            + std::string(key) + "=" + std::string(value));
        return true;
    }

    std::uint64_t generation = 0;
};

std::vector<std::string> expectedReadOrder()
{
    std::vector<std::string> order{"Number/Number"};
    for (int n = 1; n <= 15; ++n) {
        for (const char* letter : {"F", "S", "Y"})
            order.push_back("Files/" + std::string(letter) + std::to_string(n));
        order.push_back("Trim/T" + std::to_string(n));
        order.push_back("Trim/K" + std::to_string(n));
        for (const char* letter : {"D", "P", "A", "U"})
            order.push_back("Dated/" + std::string(letter) + std::to_string(n));
    }
    order.push_back("Log/L");
    order.push_back("Log/S");
    return order;
}

TEST(ReadSettings, MissingFileGivesDefaultsInOrder)
{
    RecordingProfile profile;
    Settings settings(profile);
    ProgramValues values;
    settings.readSettings(values);

    EXPECT_EQ(profile.reads, expectedReadOrder());
    EXPECT_EQ(values.numberInUse, "1");
    EXPECT_EQ(values.runLogPath, ".\\VARNEL.LOG");
    EXPECT_EQ(values.runLogSizeLimit, 100000);
    for (const auto& definition : values.definitions) {
        EXPECT_TRUE(definition.name.isBlank());
        EXPECT_EQ(definition.sizeLimit, 0);
        EXPECT_EQ(definition.style, 0);
        // readSettings does not set the status letter; this is the initial value of the struct.
        EXPECT_EQ(definition.statusLetter, ' ');
    }
}

TEST(ReadSettings, TrimKeysAreTakenOnlyAsWritten)
{
    RecordingProfile profile;
    profile.values = {
        {"Trim/T1", "16384"},
        {"Trim/K1", "1"},
        {"Trim/T2", "10M"},
        {"Trim/K2", "2"},
        {"Trim/T3", " 2000 "},
        {"Trim/K3", "1x"},
    };
    Settings settings(profile);
    ProgramValues values;
    settings.readSettings(values);
    EXPECT_EQ(values.definition(1).trimKeep, 16384);
    EXPECT_EQ(values.definition(1).trimKeepRefused, "");
    EXPECT_TRUE(values.definition(1).trimInPlace);
    EXPECT_EQ(values.definition(2).trimKeepRefused, "10M");
    EXPECT_FALSE(values.definition(2).trimInPlace);
    EXPECT_EQ(values.definition(3).trimKeep, 2000);
    EXPECT_EQ(values.definition(3).trimKeepRefused, "");
    EXPECT_FALSE(values.definition(3).trimInPlace);
    EXPECT_FALSE(values.definition(4).trimInPlace);
    EXPECT_EQ(values.definition(4).trimKeepRefused, "");
}

TEST(ReadSettings, ValuesAreCutToTheirFieldsAndNumbersRead)
{
    RecordingProfile profile;
    profile.values = {
        {"Number/Number", "2.7"},
        {"Files/F1", std::string(100, 'a')},
        {"Files/F2", std::string(101, 'b')},
        {"Files/S1", "abc"},
        {"Files/S2", "5000000000"},
        {"Files/Y1", "7"},
        {"Log/L", std::string(41, 'c')},
        {"Log/S", ""},
    };
    Settings settings(profile);
    ProgramValues values;
    settings.readSettings(values);

    EXPECT_EQ(values.numberInUse, "2.7");
    EXPECT_EQ(values.definition(1).name.unpadded(), std::string(100, 'a'));
    EXPECT_FALSE(values.definition(1).nameWasCut);
    EXPECT_EQ(values.definition(2).name.unpadded(), std::string(100, 'b'));
    EXPECT_TRUE(values.definition(2).nameWasCut);
    EXPECT_EQ(values.definition(1).sizeLimit, 0);
    EXPECT_EQ(values.definition(2).sizeLimit, 5000000000);
    EXPECT_EQ(values.definition(1).style, 7);
    EXPECT_EQ(values.runLogPath.unpadded(), std::string(40, 'c'));
    EXPECT_TRUE(values.runLogPathWasCut);
    EXPECT_EQ(values.runLogSizeLimit, 0) << "a present empty key is empty, not the default";
}

TEST(ReadSettings, TrailingBlanksKeptByQuotesDoNotMakeAValueLong)
{
    // The reader gives back what stood between the quotes, blanks and all.
    RecordingProfile profile;
    profile.values = {
        {"Number/Number", "12" + std::string(30, ' ')},
        {"Files/F1", std::string(100, 'a') + "   "},
        {"Files/F2", std::string(99, 'b') + " x"},
        {"Log/L", std::string(40, 'c') + std::string(10, ' ')},
    };
    Settings settings(profile);
    ProgramValues values;
    settings.readSettings(values);

    EXPECT_EQ(values.numberInUse, "12");
    EXPECT_FALSE(values.numberInUseWasCut);
    EXPECT_EQ(values.definition(1).name.unpadded(), std::string(100, 'a'));
    EXPECT_FALSE(values.definition(1).nameWasCut) << "names the same file";
    EXPECT_TRUE(values.definition(2).nameWasCut) << "an inner blank is part of the name";
    EXPECT_EQ(values.runLogPath.unpadded(), std::string(40, 'c'));
    EXPECT_FALSE(values.runLogPathWasCut);
}

TEST(ReadSettings, DatedKeysGiveTheFamilyAndTheirAbsenceTheDefaults)
{
    struct Row {
        const char* name;
        std::map<std::string, std::string> values;
        std::optional<std::int64_t> age;
        std::string pattern;
        bool patternWasCut;
        std::string allOlder;
        std::string utcDays;
    };
    const Row rows[] = {
        {"no Dated section", {}, std::nullopt, "%Y%m%d.log", false, "", ""},
        {"every key", {{"Dated/D2", "30"}, {"Dated/P2", "%y%m%d.log"}, {"Dated/A2", "1"}, {"Dated/U2", "1"}}, 30,
            "%y%m%d.log", false, "1", "1"},
        {"empty age counts the style's days", {{"Dated/D2", ""}}, std::nullopt, "%Y%m%d.log", false, "", ""},
        {"age with words and blanks", {{"Dated/D2", "  45 days"}}, 45, "%Y%m%d.log", false, "", ""},
        {"age not a number", {{"Dated/D2", "abc"}}, 0, "%Y%m%d.log", false, "", ""},
        {"negative and huge ages as read", {{"Dated/D2", "-5000000000"}}, -5000000000, "%Y%m%d.log", false, "", ""},
        {"empty pattern is empty, not the default", {{"Dated/P2", ""}}, std::nullopt, "", false, "", ""},
        {"pattern of 100 characters", {{"Dated/P2", std::string(90, 'x') + "%Y%m%d.log"}}, std::nullopt,
            std::string(90, 'x') + "%Y%m%d.log", false, "", ""},
        {"pattern of 101 characters is cut", {{"Dated/P2", std::string(91, 'x') + "%Y%m%d.log"}}, std::nullopt,
            std::string(91, 'x') + "%Y%m%d.lo", true, "", ""},
        {"switches as written", {{"Dated/A2", "yes"}, {"Dated/U2", "0"}}, std::nullopt, "%Y%m%d.log", false, "yes",
            "0"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RecordingProfile profile;
        profile.values = row.values;
        Settings settings(profile);
        ProgramValues values;
        settings.readSettings(values);
        const DatedFamily& dated = values.definition(2).dated;
        EXPECT_EQ(dated.age, row.age);
        EXPECT_EQ(dated.pattern.unpadded(), row.pattern);
        EXPECT_EQ(dated.patternWasCut, row.patternWasCut);
        EXPECT_EQ(dated.allOlder.unpadded(), row.allOlder);
        EXPECT_EQ(dated.utcDays.unpadded(), row.utcDays);
        EXPECT_FALSE(values.definition(1).dated.age.has_value()) << "another definition's keys are its own";
    }
}

TEST(WriteSettingsBack, WritesEveryKeyInOrderAndKeepsCutValues)
{
    RecordingProfile profile;
    Settings settings(profile);
    ProgramValues values;
    // Text that is no number is still written back as it stands, since the number in use is kept
    // as text.
    values.numberInUse.store("abc");
    values.definition(1).sizeLimit = -5;
    values.definition(1).style = 7;
    values.definition(15).sizeLimit = 3221225472;
    values.runLogPath.store(".\\VARNEL.LOG");
    values.runLogSizeLimit = 100000;
    settings.writeSettingsBack(values);

    std::vector<std::string> expected{"Number/Number=abc", "Files/S1=-5", "Files/Y1=7"};
    // Definitions left untouched are written too, with 0 for both keys. The last one carries 3
    // GiB, which a signed 32-bit size could not hold.
    for (int n = 2; n <= 15; ++n) {
        expected.push_back("Files/S" + std::to_string(n) + (n == 15 ? "=3221225472" : "=0"));
        expected.push_back("Files/Y" + std::to_string(n) + "=0");
    }
    expected.push_back("Log/L=.\\VARNEL.LOG");
    expected.push_back("Log/S=100000");
    EXPECT_EQ(profile.writes, expected);

    // Emptied so that the checks below see only the second call.
    profile.writes.clear();
    values.numberInUseWasCut = true;
    values.runLogPathWasCut = true;
    settings.writeSettingsBack(values);
    EXPECT_EQ(profile.writes.front(), "Files/S1=-5") << "a cut number in use stays as it stood";
    EXPECT_EQ(profile.writes.back(), "Log/S=100000");
    // Of the 33 writes of a full call (1 + 15 × 2 + 2), the number in use and the run-log path
    // drop out.
    EXPECT_EQ(profile.writes.size(), 31u) << "a cut run-log path stays as it stood";
}

TEST(WriteConfiguredName, WritesTheFKeyWithoutTrailingBlanks)
{
    RecordingProfile profile;
    Settings settings(profile);
    settings.writeConfiguredName(12, "C:\\logs\\app.log   ");
    // An empty name is written as an empty value; the write is not skipped.
    settings.writeConfiguredName(1, "");
    EXPECT_EQ(profile.writes, (std::vector<std::string>{"Files/F12=C:\\logs\\app.log", "Files/F1="}));
}

// The check pass's write-back goes only into the version the settings were
// read from, so an editor's save made since is never undone.
TEST(WriteBackConfiguredName, GoesOnlyIntoTheVersionReadAndWithoutAReadStartsFromTheDisk)
{
    RecordingProfile profile;
    Settings settings(profile);
    settings.writeBackConfiguredName(3, "before.log ");
    ProgramValues values;
    settings.readSettings(values);
    const std::uint64_t read = profile.generation;
    (void)profile.readMark(".\\VARNEL.INI"); // a later look, as an editor's save makes
    settings.writeBackConfiguredName(2, "x.log  ");
    EXPECT_EQ(profile.writes,
        (std::vector<std::string>{"Files/F3=before.log", "into version " + std::to_string(read) + ": Files/F2=x.log"}));
}

} // namespace
} // namespace varnel::settings
