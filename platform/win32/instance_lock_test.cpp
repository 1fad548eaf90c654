// The instance lock across sessions: a mutex every session sees, and where
// another account made its name, a wait for the run log itself.
#include "platform/instance_lock.hpp"
#include "platform/win32/named_mutex.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>
#include <windows.h>

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        dir = fs::path(base) / ("varnel-instance-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(dir);
        runLog = (dir / "VARNEL.LOG").string();
        std::ofstream(runLog) << "# earlier block\r\n";
    }
    void TearDown() override { fs::remove_all(dir); }

    // Another account's mutex under the name: one that grants nobody any
    // access, as one made by SYSTEM is to a user.
    HANDLE mutexOfAnotherAccount() const
    {
        SECURITY_DESCRIPTOR descriptor;
        InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
        ACL empty;
        InitializeAcl(&empty, sizeof empty, ACL_REVISION);
        SetSecurityDescriptorDacl(&descriptor, TRUE, &empty, FALSE);
        SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
        return CreateMutexA(&attributes, FALSE, mutexName(MutexScope::machine, "run log", runLog).c_str());
    }

    // The run log held unshared, as a run in another account holds it
    // while it writes its block.
    HANDLE holdRunLog() const
    {
        return CreateFileA(runLog.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    }

    fs::path dir;
    std::string runLog;
};

TEST_F(InstanceLockTest, MutexIsSeenByEverySessionAndWaitedForBounded)
{
    const InstanceLock first = InstanceLock::acquire(runLog, milliseconds(1000));
    ASSERT_TRUE(first.held());
    const HANDLE global = OpenMutexA(SYNCHRONIZE, FALSE, mutexName(MutexScope::machine, "run log", runLog).c_str());
    EXPECT_NE(global, nullptr) << "the name is in the Global namespace";
    if (global)
        CloseHandle(global);
    // Another case and the other separator name the same file. The mutex is
    // held by this thread, so the second try comes from another one.
    std::string sameFile = runLog;
    for (char& c : sameFile)
        c = c == '\\' ? '/' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool secondHeld = true;
    const auto start = steady_clock::now();
    std::thread([&] { secondHeld = InstanceLock::acquire(sameFile, milliseconds(200)).held(); }).join();
    EXPECT_FALSE(secondHeld);
    EXPECT_GE(steady_clock::now() - start, milliseconds(180));
}

TEST_F(InstanceLockTest, NameOfAnotherAccountWaitsForTheRunLogItself)
{
    const HANDLE foreign = mutexOfAnotherAccount();
    ASSERT_NE(foreign, nullptr);
    SetLastError(0);
    const HANDLE again = CreateMutexA(nullptr, FALSE, mutexName(MutexScope::machine, "run log", runLog).c_str());
    if (again) {
        CloseHandle(again);
        CloseHandle(foreign);
        GTEST_SKIP() << "this system grants a mutex without access rules";
    }
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    struct Row {
        const char* name;
        bool held; // the run log held by the other run
        milliseconds releasedAfter; // when it lets go (0: never)
        milliseconds longest;
        bool expectHeld;
        milliseconds leastWait;
    };
    const Row rows[] = {
        {"run log free", false, milliseconds(0), milliseconds(2000), true, milliseconds(0)},
        {"released in time", true, milliseconds(300), milliseconds(3000), true, milliseconds(280)},
        {"held past the wait", true, milliseconds(0), milliseconds(300), false, milliseconds(280)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HANDLE holder = row.held ? holdRunLog() : INVALID_HANDLE_VALUE;
        ASSERT_EQ(holder != INVALID_HANDLE_VALUE, row.held);
        std::thread releaser;
        if (row.releasedAfter.count() > 0)
            releaser = std::thread([&] {
                std::this_thread::sleep_for(row.releasedAfter);
                CloseHandle(holder);
                holder = INVALID_HANDLE_VALUE;
            });
        const auto start = steady_clock::now();
        const InstanceLock lock = InstanceLock::acquire(runLog, row.longest);
        const auto waited = steady_clock::now() - start;
        if (releaser.joinable())
            releaser.join();
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        EXPECT_EQ(lock.held(), row.expectHeld);
        EXPECT_GE(waited, row.leastWait);
        EXPECT_LT(waited, row.longest + milliseconds(1000));
    }

    // No run log yet: nobody writes one, so nothing is waited for.
    fs::remove(runLog);
    EXPECT_TRUE(InstanceLock::acquire(runLog, milliseconds(2000)).held());
    CloseHandle(foreign);
}

} // namespace
} // namespace varnel::platform
