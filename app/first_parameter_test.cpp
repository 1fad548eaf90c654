/*
 * Checks how a raw command line is turned into its first and second parameter and which switches
 * those parameters count as. The tests are tables: each row's line goes through a fetch function,
 * and the fetched text, not the line, is handed to the predicates, so a wrong fetch shows up in
 * both. The last table starts one step earlier, from an argument vector that platform::commandLine
 * joins into the line. The tests share no state and can run in any order.
 */
#include "app/first_parameter.hpp"
#include "platform/command_line.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::app {
namespace {

// The expected values are positional. The last three flags default to false, so a row stops at its
// last true flag, but a version row must still spell out the help flag before it.
struct ParameterCase {
    const char* name;
    std::string_view commandLine;
    std::string_view parameter;
    bool automatic;
    bool test;
    bool help = false;
    bool version = false;
    bool check = false;
};

TEST(FirstParameter, FetchAndSwitches)
{
    // Automatic and test switches are compared as whole text, so "-A" is neither, while help and
    // version first lose one "-", "--" or "/". "---help" loses two dashes, and the "-help" that is
    // left matches no word. The 26-letter row is far below the parser's limit of 255, so its cut
    // to 20 characters comes from ParameterText. In "\x01x" the escape ends before the x because x
    // is no hexadecimal digit; a letter from a to f there would become part of it.
    const ParameterCase cases[] = {
        {"none", "varnel", "", false, false},
        {"automatic", "varnel /A", "/A", true, false},
        {"automatic lower case", "varnel /a", "/a", true, false},
        {"comma ends", "varnel /A,x", "/A", true, false},
        {"second slash ends", "varnel /A/T", "/A", true, false},
        {"trailing letter", "varnel /Ax", "/Ax", false, false},
        {"blank between slash and A", "varnel / A", "/", false, false},
        {"parameter before the switch", "varnel x /A", "x", false, false},
        {"test switch", "varnel /T", "/T", false, true},
        {"test lower case", "varnel /t /A", "/t", false, true},
        {"dash is no switch", "varnel -A", "-A", false, false},
        {"white space around the name", "  varnel\t  /A  ", "/A", true, false},
        {"control character ends", "varnel /A\x01x", "/A", true, false},
        {"quoted program name with blanks", "\"/opt/my tools/varnel\" /A", "/A", true, false},
        {"help", "varnel --help", "--help", false, false, true},
        {"help the Windows way", "varnel.exe /?", "/?", false, false, true},
        {"help with a tail is none", "varnel /?x", "/?x", false, false, false},
        {"short help", "varnel -h", "-h", false, false, true},
        {"short help upper case", "varnel -H", "-H", false, false, true},
        {"dash question mark", "varnel -?", "-?", false, false, true},
        {"slash h", "varnel /h", "/h", false, false, true},
        {"slash help", "varnel /help", "/help", false, false, true},
        {"slash help upper case", "varnel /HELP", "/HELP", false, false, true},
        {"one dash help", "varnel -help", "-help", false, false, true},
        {"help mixed case", "varnel --Help", "--Help", false, false, true},
        {"help without a dash is none", "varnel help", "help", false, false, false},
        {"three dashes are none", "varnel ---help", "---help", false, false, false},
        {"help word with a tail is none", "varnel --helpme", "--helpme", false, false, false},
        {"version", "varnel --version", "--version", false, false, false, true},
        {"version mixed case", "varnel --Version", "--Version", false, false, false, true},
        {"short version", "varnel -V", "-V", false, false, false, true},
        {"slash version", "varnel /V", "/V", false, false, false, true},
        {"slash version lower case", "varnel /v", "/v", false, false, false, true},
        {"version after the second slash is none", "varnel /A/V", "/A", true, false, false, false},
        {"bare dash is none", "varnel -", "-", false, false, false, false},
        {"help after the second slash is none", "varnel /A/?", "/A", true, false, false},
        {"cut to the field", "varnel abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrst", false, false},
        {"settings check", "varnel --check", "--check", false, false, false, false, true},
        {"settings check the Windows way", "varnel.exe /check", "/check", false, false, false, false, true},
        {"settings check in capitals", "varnel.exe /CHECK", "/CHECK", false, false, false, false, true},
        {"settings check with a tail is none", "varnel --checks", "--checks", false, false, false, false, false},
    };
    // Every predicate is asked on every row, so a row also proves that the other switches stay
    // off.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto parameter = fetchFirstParameter(row.commandLine);
        EXPECT_EQ(parameter.unpadded(), row.parameter);
        EXPECT_EQ(isAutomaticSwitch(parameter), row.automatic);
        EXPECT_EQ(isTestSwitch(parameter), row.test);
        EXPECT_EQ(isHelpRequest(parameter), row.help);
        EXPECT_EQ(isVersionRequest(parameter), row.version);
        EXPECT_EQ(isCheckRequest(parameter), row.check);
    }
}

TEST(FirstParameter, PlatformCommandLineQuotesEmptyItemsAndItemsWithBlanks)
{
    // The quotation marks keep a name with blanks one item. Without them "/opt/my tools/varnel /T"
    // would give "tools" as the first parameter, and /T would go unseen.
    const char* plain[] = {"varnel", "/A", "x y"};
    EXPECT_EQ(platform::commandLine(3, plain), "varnel /A \"x y\"");
    const char* spaced[] = {"/opt/my tools/varnel", "/T"};
    EXPECT_EQ(platform::commandLine(2, spaced), "\"/opt/my tools/varnel\" /T");
}

struct SecondParameterCase {
    const char* name;
    std::string_view commandLine;
    std::string_view second;
    bool exitStatus;
};

TEST(SecondParameter, FetchAndExitStatusRequest)
{
    // The second fetch starts where the first one stopped. In "varnel /A/E" that is the second
    // slash, which is left in place and begins "/E"; in "varnel /A,/E" it is the comma, which is
    // skipped as a separator. Nothing searches further along the line, so "x" hides the /E after
    // it.
    const SecondParameterCase cases[] = {
        {"none", "varnel /A", "", false},
        {"no parameters", "varnel", "", false},
        {"after the automatic switch", "varnel /A /E", "/E", true},
        {"lower case", "varnel /A /e", "/e", true},
        {"long form", "varnel /T --exit-status", "--exit-status", true},
        {"long form in capitals", "varnel /A --EXIT-STATUS", "--EXIT-STATUS", true},
        {"right after a slash that ends the first", "varnel /A/E", "/E", true},
        {"after a comma", "varnel /A,/E", "/E", true},
        {"the first parameter is not the second", "varnel /E", "", false},
        {"a tail makes it another", "varnel /A /Ex", "/Ex", false},
        {"third parameter does not count", "varnel /A x /E", "x", false},
        {"quoted program name", "\"C:\\Program Files\\varnel.exe\" /A /E", "/E", true},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string second = fetchSecondParameter(row.commandLine);
        EXPECT_EQ(second, row.second);
        EXPECT_EQ(isExitStatusRequest(second), row.exitStatus);
    }
}

struct ArgvCase {
    const char* name;
    std::vector<const char*> argv;
    bool automatic;
};

TEST(FirstParameter, SwitchSurvivesAnyProgramNameAndEmptyItemsHideIt)
{
    // An empty item must keep its place, or the /A behind it would move up and start an automatic
    // run. "/A x" arrives in quotation marks, so the fetch takes the opening mark and stops at the
    // slash.
    const ArgvCase cases[] = {
        {"plain", {"varnel", "/A"}, true},
        {"name with blanks", {"/opt/my tools/varnel", "/A"}, true},
        {"name with a quote", {"/opt/it\"s/varnel", "/A"}, true},
        {"name starting with a quote", {"\"varnel", "/A"}, true},
        {"name with a quote and a blank", {"/opt/my\" tools/varnel", "/A"}, true},
        {"name with a quote before a blank", {"/opt/x\" /T", "/A"}, true},
        {"empty name", {"", "/A"}, true},
        {"empty first parameter", {"varnel", "", "/A"}, false},
        {"first parameter with blanks", {"varnel", "/A x"}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto parameter
            = fetchFirstParameter(platform::commandLine(static_cast<int>(row.argv.size()), row.argv.data()));
        EXPECT_EQ(isAutomaticSwitch(parameter), row.automatic) << parameter.str();
        // This matters for the name that contains a quotation mark followed by " /T": no part of a
        // program name may pass for a switch.
        EXPECT_FALSE(isTestSwitch(parameter));
    }
}

} // namespace
} // namespace varnel::app
