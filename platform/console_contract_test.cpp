// Lines on standard error and output: whole, each with one line end (CR LF
// where that is the system's line end).
#include "platform/console.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnel::platform {
namespace {

// The text before the one line end that `output` must end with.
std::string lineText(const std::string& output)
{
    std::string text = output;
    if (!text.ends_with('\n'))
        return "no line end: " + output;
    text.pop_back();
    if (text.ends_with('\r'))
        text.pop_back();
    return text;
}

TEST(ConsoleContract, EachStreamGetsTheWholeLineWithItsLineEnd)
{
    const std::string text = "Varnel: a line, with \"quotes\" and 100% of its bytes";
    testing::internal::CaptureStderr();
    printErrorLine(text);
    EXPECT_EQ(lineText(testing::internal::GetCapturedStderr()), text);
    testing::internal::CaptureStdout();
    printOutputLine(text);
    EXPECT_EQ(lineText(testing::internal::GetCapturedStdout()), text);
}

TEST(ConsoleContract, AGuideIsNamed) { EXPECT_FALSE(guideName().empty()); }

} // namespace
} // namespace varnel::platform
