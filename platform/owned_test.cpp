// The owner of descriptors and handles, over a system that counts its
// closes: each open object is closed exactly once, whoever ends up with it.
#include "platform/owned.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::platform {
namespace {

struct CountingSystem {
    using Value = int;
    static constexpr int empty = -1;
    static inline std::vector<int> closed;
    static inline int failingValue = -2;
    [[nodiscard]] static bool isOpen(int value) { return value >= 0; }
    [[nodiscard]] static Status close(int value)
    {
        closed.push_back(value);
        return value == failingValue ? Status(SystemError::fromCode(5)) : Status();
    }
};

using Owner = Owned<CountingSystem>;

class OwnedTest : public ::testing::Test {
protected:
    void SetUp() override { CountingSystem::closed.clear(); }
};

TEST_F(OwnedTest, EachOpenObjectIsClosedOnceWhoeverEndsUpWithIt)
{
    {
        Owner first(3);
        Owner moved(std::move(first));
        EXPECT_FALSE(first.valid()); // NOLINT: a moved-from owner is empty by contract
        Owner assigned(4);
        assigned = std::move(moved); // 4 closes here, 3 passes on
        EXPECT_EQ(CountingSystem::closed, std::vector<int>{4});
        EXPECT_EQ(assigned.get(), 3);
        Owner empty;
        EXPECT_FALSE(empty.valid());
    }
    EXPECT_EQ(CountingSystem::closed, (std::vector<int>{4, 3}));
}

TEST_F(OwnedTest, CloseNowReportsTheSystemsAnswerAndLeavesNothingToCloseLater)
{
    CountingSystem::failingValue = 7;
    {
        Owner failing(7);
        const Status status = failing.close();
        ASSERT_FALSE(status.ok());
        EXPECT_EQ(status.error().code, 5);
        EXPECT_FALSE(failing.valid());
        EXPECT_TRUE(failing.close().ok()) << "an empty owner has nothing to close";
    }
    EXPECT_EQ(CountingSystem::closed, std::vector<int>{7});
}

TEST_F(OwnedTest, ReleaseGivesTheObjectUpWithoutClosingIt)
{
    {
        Owner owner(9);
        EXPECT_EQ(owner.release(), 9);
        EXPECT_FALSE(owner.valid());
    }
    EXPECT_TRUE(CountingSystem::closed.empty());
}

} // namespace
} // namespace varnel::platform
