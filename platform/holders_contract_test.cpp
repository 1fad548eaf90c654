// How the holders of a file are named for a person, on every system.
#include "platform/holders.hpp"

#include <gtest/gtest.h>

namespace varnel::platform {
namespace {

TEST(HoldersContractTest, AChildThatInheritedTheDescriptorIsNamedWithTheProcessThatOpenedIt)
{
    // Parent 1 is in none of the lists below, so the shell and nginx each count as topmost.
    const ProcessSeen shell{700, "sh", 1};
    const ProcessSeen sleeper{701, "sleep", 700};
    // Reaches the shell only through the sleeper, so naming it under 700 takes a climb of two
    // steps.
    const ProcessSeen grandchild{702, "tail", 701};
    const ProcessSeen nginx{812, "nginx", 1};
    // Without a command the words are the number alone, with no empty parentheses.
    const ProcessSeen unnamed{900, "", 0};
    struct Row {
        const char* name;
        std::vector<ProcessSeen> seen;
        std::string words;
    };
    const Row rows[] = {
        {"none seen", {}, "a process that cannot be looked at"},
        {"one", {nginx}, "PID 812 (nginx)"},
        {"unrelated ones in their order", {nginx, unnamed}, "PID 812 (nginx), PID 900"},
        {"a child after its parent", {shell, sleeper}, "PID 700 (sh) with its child PID 701 (sleep)"},
        {"a child found first", {sleeper, shell}, "PID 700 (sh) with its child PID 701 (sleep)"},
        {"children and theirs", {grandchild, nginx, sleeper, shell},
            "PID 812 (nginx), PID 700 (sh) with its children PID 702 (tail), PID 701 (sleep)"},
        {"parents that name each other", {{5, "a", 6}, {6, "b", 5}}, "PID 5 (a), PID 6 (b)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(holderWords(row.seen), row.words);
    }
    // The shell is found although it comes after its child, and nginx is left out because it is
    // not on the sleeper's line of parents.
    EXPECT_EQ(openerWords({nginx, sleeper, shell}, sleeper), "PID 700 (sh) with its child PID 701 (sleep)");
    EXPECT_EQ(openerWords({nginx, sleeper, shell}, nginx), "PID 812 (nginx)");
    // Parent 700 is not among the holders, so the sleeper is its own opener.
    EXPECT_EQ(openerWords({sleeper}, sleeper), "PID 701 (sleep)");
}

} // namespace
} // namespace varnel::platform
