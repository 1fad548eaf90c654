// What starting a program promises on every system: it returns at once and
// says nothing, whatever the line names. Which program a line starts (the
// default application, a system folder's program) is each system's own.
#include "platform/program_starter.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace varnel::platform {
namespace {

TEST(SystemProgramStarterContract, AMissingProgramIsSilentAndNotWaitedFor)
{
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    SystemProgramStarter starter;
    starter.run("no-such-program-anywhere-xyz arg");
    starter.run("");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace
} // namespace varnel::platform
