/*
 * Checks trimWanted row by row, starting from a case that wants trimming: a keep of 100 under a
 * limit of 1000, style 0, in a deleting run. Every later row changes one of those values, so a
 * failing row points at the condition that broke.
 */
#include "pass/held_file.hpp"

#include <gtest/gtest.h>

namespace varnel::pass {
namespace {

TEST(HeldFileTest, TrimIsWantedOnlyForAPlainDefinitionKeepingLessThanItsLimitInADeletingRun)
{
    struct Row {
        const char* name;
        std::int64_t keep;
        std::int64_t limit;
        std::int64_t style;
        DeleteMode mode;
        bool wanted;
    };
    // The keep must lie strictly between 0 and the limit: 1 to 999 would do for 1000, while 0, -5
    // and 1000 itself are refused.
    const Row rows[] = {
        {"keep below the limit", 100, 1000, 0, DeleteMode::deleteOversized, true},
        {"style outside the dated ones", 100, 1000, 7, DeleteMode::deleteOversized, true},
        {"no Trim key", 0, 1000, 0, DeleteMode::deleteOversized, false},
        {"negative keep", -5, 1000, 0, DeleteMode::deleteOversized, false},
        {"keep equal to the limit", 1000, 1000, 0, DeleteMode::deleteOversized, false},
        {"keep above the limit", 2000, 1000, 0, DeleteMode::deleteOversized, false},
        {"dated definition", 100, 1000, 2, DeleteMode::deleteOversized, false},
        {"test switch", 100, 1000, 0, DeleteMode::measureOnly, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        settings::FileDefinition definition;
        definition.trimKeep = row.keep;
        definition.sizeLimit = row.limit;
        definition.style = row.style;
        EXPECT_EQ(trimWanted(definition, row.mode), row.wanted);
    }
}

} // namespace
} // namespace varnel::pass
