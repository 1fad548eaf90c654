#include "platform/win32/links_on_the_way.hpp"

#include "platform/dynamic_library.hpp"
#include "platform/win32/file_handle.hpp"

#include <memory>
#include <vector>
#include <windows.h>
// After windows.h, which these need.
#include <aclapi.h>
#include <sddl.h>

namespace varnel::platform {

namespace {

// Where the folders of the full path `path` begin: after "C:\" or after
// "\\server\share\"; npos for a path of neither form.
std::size_t rootLength(const std::string& path)
{
    if (path.size() >= 3 && path[1] == ':' && path[2] == '\\')
        return 3;
    if (!path.starts_with("\\\\"))
        return std::string::npos;
    const std::size_t server = path.find('\\', 2);
    const std::size_t share = server == std::string::npos ? server : path.find('\\', server + 1);
    return share == std::string::npos ? path.size() : share + 1;
}

// The security descriptor that GetSecurityInfo made, freed with it.
struct LocalMemory {
    void* memory = nullptr;
    LocalMemory() = default;
    LocalMemory(const LocalMemory&) = delete;
    LocalMemory& operator=(const LocalMemory&) = delete;
    ~LocalMemory()
    {
        if (memory)
            LocalFree(memory);
    }
};

// The calls of advapi32.dll that the owner's look needs, loaded only when a
// link is met, so that an ordinary run never maps the library.
struct SecurityCalls {
    std::unique_ptr<DynamicLibrary> library;
    decltype(&OpenProcessToken) openProcessToken = nullptr;
    decltype(&GetTokenInformation) getTokenInformation = nullptr;
    decltype(&IsWellKnownSid) isWellKnownSid = nullptr;
    decltype(&EqualSid) equalSid = nullptr;
    decltype(&GetSecurityInfo) getSecurityInfo = nullptr;
    decltype(&LookupAccountSidA) lookupAccountSid = nullptr;
    decltype(&ConvertSidToStringSidA) convertSidToStringSid = nullptr;

    template <typename Call> void find(Call& call, const char* name)
    {
        call = reinterpret_cast<Call>(reinterpret_cast<void (*)()>(library->symbol(name)));
    }

    // Loaded and complete, or nullopt.
    static std::optional<SecurityCalls> load()
    {
        auto library = DynamicLibrary::load("advapi32.dll");
        if (!library)
            return std::nullopt;
        SecurityCalls calls;
        calls.library = std::move(*library);
        calls.find(calls.openProcessToken, "OpenProcessToken");
        calls.find(calls.getTokenInformation, "GetTokenInformation");
        calls.find(calls.isWellKnownSid, "IsWellKnownSid");
        calls.find(calls.equalSid, "EqualSid");
        calls.find(calls.getSecurityInfo, "GetSecurityInfo");
        calls.find(calls.lookupAccountSid, "LookupAccountSidA");
        calls.find(calls.convertSidToStringSid, "ConvertSidToStringSidA");
        if (!calls.openProcessToken || !calls.getTokenInformation || !calls.isWellKnownSid || !calls.equalSid
            || !calls.getSecurityInfo || !calls.lookupAccountSid || !calls.convertSidToStringSid)
            return std::nullopt;
        return calls;
    }
};

// The account the program runs as, as its token says.
std::vector<BYTE> runningAccount(const SecurityCalls& calls)
{
    HANDLE token = nullptr;
    if (!calls.openProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const OwnedHandle owned(token);
    DWORD length = 0;
    (void)calls.getTokenInformation(token, TokenUser, nullptr, 0, &length);
    std::vector<BYTE> user(length);
    if (length == 0 || !calls.getTokenInformation(token, TokenUser, user.data(), length, &length))
        return {};
    return user;
}

bool trustedOwner(const SecurityCalls& calls, PSID owner)
{
    if (calls.isWellKnownSid(owner, WinLocalSystemSid) || calls.isWellKnownSid(owner, WinBuiltinAdministratorsSid))
        return true;
    const std::vector<BYTE> user = runningAccount(calls);
    return !user.empty() && calls.equalSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
}

std::string accountWords(const SecurityCalls& calls, PSID account)
{
    char name[256];
    char domain[256];
    DWORD nameLength = sizeof name;
    DWORD domainLength = sizeof domain;
    SID_NAME_USE use{};
    if (calls.lookupAccountSid(nullptr, account, name, &nameLength, domain, &domainLength, &use))
        return "account " + (domainLength > 0 ? std::string(domain) + "\\" : std::string()) + name;
    LPSTR text = nullptr;
    if (!calls.convertSidToStringSid(account, &text))
        return "an account that cannot be named";
    std::string words = "account " + std::string(text);
    LocalFree(text);
    return words;
}

// The owner of `path` in words when it is a junction or symbolic link of
// an owner not trusted; nullopt when it is none (another reparse point, such
// as a cloud file's, is no link). A link whose owner cannot be read is not
// trusted either.
std::optional<std::string> untrustedOwner(const std::string& path)
{
    const OwnedHandle link(CreateFileA(path.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!link.valid())
        return "an owner that cannot be read";
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(link.get(), FileAttributeTagInfo, &tag, sizeof tag))
        return "an owner that cannot be read";
    if (!(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        || (tag.ReparseTag != IO_REPARSE_TAG_MOUNT_POINT && tag.ReparseTag != IO_REPARSE_TAG_SYMLINK))
        return std::nullopt;
    const std::optional<SecurityCalls> calls = SecurityCalls::load();
    if (!calls)
        return "an owner that cannot be read";
    PSID owner = nullptr;
    LocalMemory descriptor;
    if (calls->getSecurityInfo(link.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
            nullptr, reinterpret_cast<PSECURITY_DESCRIPTOR*>(&descriptor.memory))
            != ERROR_SUCCESS
        || owner == nullptr)
        return "an owner that cannot be read";
    if (trustedOwner(*calls, owner))
        return std::nullopt;
    return accountWords(*calls, owner);
}

} // namespace

std::optional<RefusedLink> untrustedLinkOnTheWay(const std::string& name)
{
    char full[MAX_PATH * 2];
    char* filePart = nullptr;
    const DWORD length = GetFullPathNameA(name.c_str(), sizeof full, full, &filePart);
    if (length == 0 || length >= sizeof full)
        return std::nullopt; // left to the open, which fails for it as the lookup did
    const std::string path(full, length);
    const std::size_t root = rootLength(path);
    if (root == std::string::npos)
        return std::nullopt;
    // Each folder as the system reaches it (the links before it followed),
    // then the name itself.
    for (std::size_t end = path.find('\\', root);; end = path.find('\\', end + 1)) {
        const std::string prefix = path.substr(0, end);
        if (prefix.size() > root) {
            const DWORD attributes = GetFileAttributesA(prefix.c_str());
            if (attributes == INVALID_FILE_ATTRIBUTES)
                return std::nullopt; // missing from here on: nothing to follow
            if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                if (std::optional<std::string> owner = untrustedOwner(prefix))
                    return RefusedLink{prefix, std::move(*owner)};
            }
        }
        if (end == std::string::npos)
            return std::nullopt;
    }
}

} // namespace varnel::platform
