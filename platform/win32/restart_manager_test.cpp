/*
 * Runs listFileUsers against a fake Restart Manager, so no real session or library is needed. The
 * fake's four functions are plain function pointers without a context argument, so they share one
 * global, which holds the answers to give and records what was called. Each table row resets that
 * global before its call and reads the records afterwards.
 */
#include "platform/win32/restart_manager.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnel::platform {
namespace {

// A Restart Manager that lists `users` processes, or refuses where told.
struct FakeManager {
    DWORD startAnswer = ERROR_SUCCESS;
    DWORD listAnswer = ERROR_SUCCESS;
    UINT users = 0;
    std::wstring registered;
    int listCalls = 0;
    int sessionsEnded = 0;
};
FakeManager fake;

DWORD WINAPI fakeStart(DWORD* session, DWORD, WCHAR*)
{
    *session = 7;
    return fake.startAnswer;
}

DWORD WINAPI fakeRegister(DWORD, UINT count, LPCWSTR* files, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*)
{
    // Anything but a single file leaves an empty name, which the path check in the test then
    // catches.
    fake.registered = count == 1 ? files[0] : L"";
    return ERROR_SUCCESS;
}

DWORD WINAPI fakeList(DWORD, UINT* needed, UINT* count, RM_PROCESS_INFO* processes, LPDWORD)
{
    ++fake.listCalls;
    if (fake.listAnswer != ERROR_SUCCESS)
        return fake.listAnswer;
    *needed = fake.users;
    // As with the real call, too little room reports the size needed and fills in nothing, which
    // makes the caller ask again.
    if (*count < fake.users)
        return ERROR_MORE_DATA;
    for (UINT i = 0; i < fake.users; ++i) {
        processes[i] = {};
        processes[i].Process.dwProcessId = 100 + i;
        wcscpy(processes[i].strAppName, L"app.exe");
    }
    *count = fake.users;
    return ERROR_SUCCESS;
}

DWORD WINAPI fakeEnd(DWORD)
{
    ++fake.sessionsEnded;
    return ERROR_SUCCESS;
}

TEST(RestartManagerTest, ListsTheUsersAskingAgainForRoomAndEndsItsSession)
{
    struct Row {
        const char* name;
        DWORD startAnswer;
        DWORD listAnswer;
        UINT users;
        bool answers;
        int listCalls;
    };
    // The second row needs two list calls because 12 users exceed the first room of 8. Without a
    // session the list is never asked for.
    const Row rows[] = {
        {"nobody uses it", ERROR_SUCCESS, ERROR_SUCCESS, 0, true, 1},
        {"more users than the first room", ERROR_SUCCESS, ERROR_SUCCESS, 12, true, 2},
        {"no session", ERROR_ACCESS_DENIED, ERROR_SUCCESS, 2, false, 0},
        {"the list refused", ERROR_SUCCESS, ERROR_ACCESS_DENIED, 2, false, 1},
    };
    const RestartManagerCalls calls{fakeStart, fakeRegister, fakeList, fakeEnd};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fake = FakeManager();
        fake.startAnswer = row.startAnswer;
        fake.listAnswer = row.listAnswer;
        fake.users = row.users;
        const auto users = listFileUsers(calls, "C:\\logs\\app.log");
        EXPECT_EQ(users.has_value(), row.answers);
        EXPECT_EQ(fake.listCalls, row.listCalls);
        // Only a session that was started may be ended, so a refused start expects no end call,
        // while a refused list still expects one.
        EXPECT_EQ(fake.sessionsEnded, row.startAnswer == ERROR_SUCCESS ? 1 : 0);
        if (row.startAnswer == ERROR_SUCCESS) {
            EXPECT_TRUE(fake.registered == L"C:\\logs\\app.log");
        }
        if (!users)
            continue;
        ASSERT_EQ(users->size(), row.users);
        if (row.users > 0) {
            // Ids count up from 100, so the last of 12 users is 111; this shows that the whole
            // list came through.
            EXPECT_EQ(users->back().id, 100 + row.users - 1);
            EXPECT_EQ(users->back().command, "app.exe");
        }
    }
}

TEST(RestartManagerTest, MissingCallsGiveNoAnswer)
{
    EXPECT_FALSE(listFileUsers(RestartManagerCalls{}, "C:\\logs\\app.log").has_value());
}

} // namespace
} // namespace varnel::platform
