/*
 * Checks that exitCodeAfter returns 0 whether its body throws or not, and what it prints. A helper
 * points descriptor 2 at a temporary file while the body runs, then returns the file's text.
 */
#include "app/application.hpp"

#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace varnel::app {
namespace {

// What the body wrote to standard error while it ran.
std::string standardErrorOf(const std::function<void()>& body)
{
    const test::TempDir dir;
    const auto path = dir / "stderr";
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // This duplicate keeps the real standard error reachable, so it can be put back after the
    // body.
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(file, STDERR_FILENO);
    body();
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    ::close(file);
    return test::readFile(path);
}

TEST(ExitCode, IsZeroAndOneLineIsSaidWhenSomethingIsThrown)
{
    int code = -1;
    EXPECT_EQ(standardErrorOf([&] { code = exitCodeAfter([] { throw std::runtime_error("out of memory"); }); }),
        "Varnel: stopped by an unexpected error: out of memory\n");
    EXPECT_EQ(code, 0);
    // An int has no what(), so it lands in catch (...) and the line carries no detail.
    EXPECT_EQ(
        standardErrorOf([&] { code = exitCodeAfter([] { throw 42; }); }), "Varnel: stopped by an unexpected error\n");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(standardErrorOf([&] { code = exitCodeAfter([] {}); }), "");
    EXPECT_EQ(code, 0);
}

} // namespace
} // namespace varnel::app
