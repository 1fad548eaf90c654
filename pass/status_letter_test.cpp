/*
 * Runs statusLetter over one table that covers each letter, the blank and the sizes around the
 * limit.
 */
#include "pass/status_letter.hpp"

#include <gtest/gtest.h>

namespace varnel::pass {
namespace {

TEST(StatusLetterTest, FollowsWhatThePassSaw)
{
    struct Row {
        const char* name;
        FileSeen seen;
        char letter;
    };
    // Rows with four values leave `trimmed` false by its default. Below the limit is meant
    // strictly: 99 of 100 gives O, 100 of 100 a blank, and so does 0 of 0.
    const Row rows[] = {
        {"not opened", {false, 0, 100, false}, 'N'},
        {"below the limit", {true, 99, 100, false}, 'O'},
        {"at the limit", {true, 100, 100, false}, ' '},
        {"over the limit, kept (test run or failed deletion)", {true, 101, 100, false}, ' '},
        {"over the limit, deleted", {true, 101, 100, true}, 'D'},
        {"empty file, limit 0", {true, 0, 0, false}, ' '},
        {"held and trimmed, over its limit", {false, 0, 100, false, true}, 'T'},
        {"beyond 2 GiB", {true, std::int64_t{3} << 30, std::int64_t{4} << 30, false}, 'O'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(statusLetter(row.seen), row.letter);
    }
}

} // namespace
} // namespace varnel::pass
