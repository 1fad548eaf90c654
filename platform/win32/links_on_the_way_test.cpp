// Junctions and symbolic links on the way to a configured name, under
// Windows: followed only when this account, SYSTEM or the Administrators
// group owns them.
#include "platform/file.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>
#include <winioctl.h>

namespace varnel::platform {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

// Makes the empty folder `link` a junction to the folder `target`; false
// where the file system cannot.
bool makeJunction(const fs::path& target, const fs::path& link)
{
    fs::create_directory(link);
    const HANDLE folder = CreateFileA(link.string().c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring substitute = L"\\??\\" + fs::absolute(target).wstring();
    const std::wstring print = fs::absolute(target).wstring();
    // A mount point's reparse data: tag, lengths, then both names, each
    // ending in a NUL.
    const std::size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
    std::vector<BYTE> data(8 + 8 + names);
    const auto put16 = [&](std::size_t at, std::size_t value) {
        const auto word = static_cast<WORD>(value);
        std::memcpy(data.data() + at, &word, sizeof word);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(data.data(), &tag, sizeof tag);
    put16(4, 8 + names);
    put16(8, 0);
    put16(10, substitute.size() * sizeof(wchar_t));
    put16(12, (substitute.size() + 1) * sizeof(wchar_t));
    put16(14, print.size() * sizeof(wchar_t));
    std::memcpy(data.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
    std::memcpy(data.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
        (print.size() + 1) * sizeof(wchar_t));
    DWORD returned = 0;
    const bool made = DeviceIoControl(
        folder, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()), nullptr, 0, &returned, nullptr);
    CloseHandle(folder);
    return made && (GetFileAttributesA(link.string().c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Gives the link `path` itself the owner `owner`; false where the system
// does not keep it.
bool giveOwner(const fs::path& path, WELL_KNOWN_SID_TYPE owner)
{
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid;
    if (!CreateWellKnownSid(owner, nullptr, sid, &sidSize))
        return false;
    const HANDLE link = CreateFileA(path.string().c_str(), WRITE_OWNER | READ_CONTROL,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (link == INVALID_HANDLE_VALUE)
        return false;
    bool kept = SetSecurityInfo(link, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, sid, nullptr, nullptr, nullptr)
        == ERROR_SUCCESS;
    PSID now = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    kept = kept
        && GetSecurityInfo(
               link, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &now, nullptr, nullptr, nullptr, &descriptor)
            == ERROR_SUCCESS
        && now != nullptr && EqualSid(now, sid);
    if (descriptor)
        LocalFree(descriptor);
    CloseHandle(link);
    return kept;
}

class LinksOnTheWayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(dir / "pub");
        fs::create_directory(dir / "admin-only");
        writeFile(dir / "admin-only" / "f.log", "the administrator's lines\r\n");
        if (!makeJunction(dir / "admin-only", dir / "pub" / "sub"))
            GTEST_SKIP() << "this system makes no junctions";
    }

    std::string configured() const { return (dir / "pub" / "sub" / "f.log").string(); }

    TempDir dir;
};

TEST_F(LinksOnTheWayTest, JunctionOfAnotherAccountIsNotFollowed)
{
    if (!giveOwner(dir / "pub" / "sub", WinBuiltinUsersSid))
        GTEST_SKIP() << "this system keeps no other owner for a junction";
    const Result<File> measured = File::openToMeasure(configured());
    ASSERT_FALSE(measured.ok());
    EXPECT_EQ(measured.error().kind, SystemError::Kind::untrustedLink);
    EXPECT_EQ(deleteMeasuredFile(configured(), FileIdentity(), 27).error().kind, SystemError::Kind::untrustedLink);
    EXPECT_EQ(File::openUnshared(configured(), Links::followTrusted).error().kind, SystemError::Kind::untrustedLink);
    EXPECT_EQ(createOrReplace(configured()).error().kind, SystemError::Kind::untrustedLink);
    EXPECT_EQ(
        createOrReplace((dir / "pub" / "sub" / "new.log").string()).error().kind, SystemError::Kind::untrustedLink);
    EXPECT_EQ(describeUntrustedLink(configured()),
        (dir / "pub" / "sub").string() + ", a junction or symbolic link of account BUILTIN\\Users");
    EXPECT_EQ(readFile(dir / "admin-only" / "f.log"), "the administrator's lines\r\n");
    EXPECT_FALSE(fs::exists(dir / "admin-only" / "new.log"));
}

TEST_F(LinksOnTheWayTest, JunctionOfTheAdministratorsOrThisAccountIsFollowed)
{
    struct Row {
        const char* name;
        bool administrators;
    };
    for (const Row row : {Row{"this account", false}, Row{"the Administrators group", true}}) {
        SCOPED_TRACE(row.name);
        writeFile(dir / "admin-only" / "f.log", "the administrator's lines\r\n");
        if (row.administrators && !giveOwner(dir / "pub" / "sub", WinBuiltinAdministratorsSid))
            GTEST_SKIP() << "this system keeps no other owner for a junction";
        EXPECT_EQ(describeUntrustedLink(configured()), "");
        Result<File> measured = File::openToMeasure(configured());
        ASSERT_TRUE(measured.ok());
        EXPECT_EQ(measured->size(), 27);
        EXPECT_TRUE(measured->deleteMeasured().ok());
        EXPECT_FALSE(fs::exists(dir / "admin-only" / "f.log"));
    }
}

} // namespace
} // namespace varnel::platform
