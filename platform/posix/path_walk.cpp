#include "platform/posix/path_walk.hpp"

#include "platform/posix/file_handle.hpp"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace varnel::platform {

namespace {

constexpr int maxLinkHops = 40;

// Pushes the components of `path` onto `pending` so that the first one is
// taken next (the stack's top is its back); empty ones ("//") and "." go.
void pushComponents(std::string_view path, std::vector<std::string>& pending)
{
    std::vector<std::string> components;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        const std::string_view component = path.substr(at, end - at);
        if (!component.empty() && component != ".")
            components.emplace_back(component);
        at = end + 1;
    }
    pending.insert(pending.end(), components.rbegin(), components.rend());
}

OwnedFd openStart(bool absolute) { return OwnedFd(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC)); }

// The text of the link open at `link` (an O_PATH descriptor of the link
// itself, so the owner looked at and the text read are of one link).
Result<std::string> linkText(const OwnedFd& link)
{
    char target[PATH_MAX];
    const ssize_t length = readlinkat(link.get(), "", target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
        return SystemError::fromCode(length < 0 ? errno : ENAMETOOLONG);
    return std::string(target, static_cast<std::size_t>(length));
}

// `shown` as an absolute path, for a message.
std::string absoluteShown(const std::string& shown)
{
    if (shown.starts_with('/'))
        return shown;
    char current[PATH_MAX];
    return getcwd(current, sizeof current) ? std::string(current) + "/" + shown : shown;
}

} // namespace

bool ownedByTrustedUser(const struct stat& status) { return status.st_uid == 0 || status.st_uid == effectiveUser(); }

Result<WalkedPath> walkPath(const std::string& path, Links links, LastName last, RefusedLink* refused)
{
    if (path.empty())
        return SystemError::fromCode(ENOENT);
    std::vector<std::string> pending;
    pushComponents(path, pending);
    WalkedPath walked{openStart(path.front() == '/'), ".", path.front() == '/' ? "/" : "", false};
    std::string folderShown = walked.shown;
    if (!walked.folder.valid())
        return lastError();
    int hops = 0;
    while (!pending.empty()) {
        const std::string component = std::move(pending.back());
        pending.pop_back();
        const bool isLast = pending.empty();
        walked.name = component;
        walked.shown = folderShown + component;
        if (isLast && last == LastName::keep)
            return walked;
        OwnedFd next(openat(walked.folder.get(), component.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid()) {
            // A missing last name is given back as it is, for a creation.
            if (isLast && errno == ENOENT)
                return walked;
            return lastError();
        }
        struct stat status { };
        if (fstat(next.get(), &status) != 0)
            return lastError();
        if (S_ISLNK(status.st_mode)) {
            if (links == Links::followTrusted && !ownedByTrustedUser(status)) {
                if (refused)
                    *refused = {absoluteShown(walked.shown), status.st_uid};
                return untrustedLink;
            }
            if (++hops > maxLinkHops)
                return SystemError::fromCode(ELOOP);
            const Result<std::string> text = linkText(next);
            if (!text)
                return text.error();
            if (text->front() == '/') {
                walked.folder = openStart(true);
                folderShown = "/";
                if (!walked.folder.valid())
                    return lastError();
            }
            walked.throughLink = walked.throughLink || isLast;
            pushComponents(*text, pending);
            // A link to "/" or "." leaves nothing to name: the folder itself.
            if (pending.empty()) {
                walked.name = ".";
                walked.shown = folderShown + ".";
                return walked;
            }
            continue;
        }
        if (isLast)
            return walked;
        if (!S_ISDIR(status.st_mode))
            return SystemError::fromCode(ENOTDIR);
        walked.folder = std::move(next);
        folderShown = walked.shown + "/";
    }
    // The path named the start folder itself ("/", ".").
    return walked;
}

} // namespace varnel::platform
