/*
 * Walks /proc to find which other processes have a given file open or mapped. In each process
 * directory it matches the descriptors against the file, reads the open flags of those that match
 * and, when asked, searches the memory maps. The two parts of the result belong together: holders
 * lists the processes found, hidden counts those that could not be fully looked into. Processes
 * come and go during the walk, and one found to have ended does not count as hidden.
 */
#include "platform/posix/proc_holders.hpp"

#include "platform/posix/file_identity.hpp"
#include "platform/posix/owned_fd.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace varnel::platform {

namespace {

bool isNumber(std::string_view name)
{
    return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

// ENOENT comes when the entry is already gone, ESRCH when a directory still open belongs to a
// process that has ended.
bool endedMeanwhile(int error) { return error == ENOENT || error == ESRCH; }

// The whole of a small /proc file under `directory`; nullopt when it cannot
// be read.
std::optional<std::string> readProcFile(int directory, const char* name)
{
    const OwnedFd file(openat(directory, name, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.valid())
        return std::nullopt;
    std::string text;
    char buffer[4096];
    // Reads until the end instead of asking for the size first, since /proc files commonly report
    // a size of 0.
    for (;;) {
        const ssize_t got = read(file.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return text;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// The open flags of descriptor `fd` from its fdinfo ("flags:\t0102001").
std::optional<int> openFlags(int processDirectory, const char* fd)
{
    const std::optional<std::string> info = readProcFile(processDirectory, ("fdinfo/" + std::string(fd)).c_str());
    if (!info)
        return std::nullopt;
    const std::size_t at = info->find("flags:");
    if (at == std::string::npos)
        return std::nullopt;
    // Starts behind the six characters of "flags:" and skips the tab. The number is octal: on x86,
    // 0102001 holds 1 for O_WRONLY and 02000 for O_APPEND.
    std::size_t digits = info->find_first_of("01234567", at + 6);
    if (digits == std::string::npos)
        return std::nullopt;
    int flags = 0;
    const auto [end, error] = std::from_chars(info->data() + digits, info->data() + info->size(), flags, 8);
    if (error != std::errc())
        return std::nullopt;
    return flags;
}

// Looks at the process's descriptors; false when they may not be read.
bool lookAtDescriptors(int processDirectory, FileIdentity identity, ProcHolder& holder)
{
    OwnedFd fdDirectory(openat(processDirectory, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fdDirectory.valid())
        return endedMeanwhile(errno);
    const DirectoryStream entries = openDirectoryStream(std::move(fdDirectory));
    if (!entries)
        return false;
    while (const dirent* entry = readdir(entries.get())) {
        if (!isNumber(entry->d_name))
            continue;
        struct stat target { };
        // With no flags, fstatat follows the entry to the open file itself, so a file renamed or
        // deleted since still matches. A descriptor closed in the meantime fails here and is
        // passed over.
        if (fstatat(dirfd(entries.get()), entry->d_name, &target, 0) != 0 || identityOf(target) != identity)
            continue;
        holder.open = true;
        // The loop goes on after a match, because a process may hold the file twice and only the
        // second descriptor may write without O_APPEND.
        const std::optional<int> flags = openFlags(processDirectory, entry->d_name);
        if (!flags)
            holder.flagsUnreadable = true;
        else if ((*flags & O_ACCMODE) != O_RDONLY && (*flags & O_APPEND) == 0)
            holder.writesWithoutAppend = true;
    }
    return true;
}

// Whether a line of /proc/PID/maps ("start-end perms offset MAJ:MIN inode
// path") maps the file.
bool mapsFile(std::string_view line, const struct stat& file)
{
    std::size_t field = 0;
    std::size_t at = 0;
    std::string_view fields[5];
    // Splits off five fields and leaves the path alone, so blanks in it do no harm. In "7f00-7f10
    // r--p 0 08:02 1234 /a b" the device is 08:02 and the inode 1234.
    while (field < 5 && at < line.size()) {
        const std::size_t end = line.find(' ', at);
        fields[field++] = line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (end == std::string_view::npos)
            break;
        at = line.find_first_not_of(' ', end);
    }
    if (field < 5)
        return false;
    const std::size_t colon = fields[3].find(':');
    unsigned int major = 0;
    unsigned int minor = 0;
    unsigned long long inode = 0;
    if (colon == std::string_view::npos
        || std::from_chars(fields[3].data(), fields[3].data() + colon, major, 16).ec != std::errc()
        || std::from_chars(fields[3].data() + colon + 1, fields[3].data() + fields[3].size(), minor, 16).ec
            != std::errc()
        || std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), inode).ec != std::errc())
        return false;
    // In glibc, major and minor are macros that need an argument, so the bare words are the local
    // variables and the ones with brackets take st_dev apart.
    return inode == file.st_ino && major == major(file.st_dev) && minor == minor(file.st_dev);
}

// Looks at the process's memory maps; false when they may not be read.
bool lookAtMappings(int processDirectory, const struct stat& file, ProcHolder& holder)
{
    const std::optional<std::string> maps = readProcFile(processDirectory, "maps");
    // This reads the errno that readProcFile left, so nothing that may change it can go in
    // between.
    if (!maps)
        return endedMeanwhile(errno);
    std::string_view rest = *maps;
    while (!rest.empty() && !holder.maps) {
        const std::size_t end = rest.find('\n');
        holder.maps = mapsFile(rest.substr(0, end), file);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return true;
}

std::string commandOf(int processDirectory)
{
    std::string command = readProcFile(processDirectory, "comm").value_or("");
    while (!command.empty() && command.back() == '\n')
        command.pop_back();
    return command;
}

} // namespace

ProcHolders findProcHolders(const struct stat& file, MappingLook mappings)
{
    ProcHolders found;
    const DirectoryStream processes = openDirectoryStream(OwnedFd(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!processes) {
        // With hidden left at 0, the empty list would read as proof that no process has the file.
        found.hidden = 1; // nobody can tell
        return found;
    }
    const FileIdentity identity = identityOf(file);
    const std::string self = std::to_string(getpid());
    while (const dirent* entry = readdir(processes.get())) {
        if (!isNumber(entry->d_name) || entry->d_name == self)
            continue;
        // The open directory stays tied to this one process: if it ends and its number is given
        // out again, later reads fail instead of describing the newcomer.
        const OwnedFd processDirectory(
            openat(dirfd(processes.get()), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!processDirectory.valid()) {
            found.hidden += endedMeanwhile(errno) ? 0 : 1;
            continue;
        }
        ProcHolder holder;
        bool seen = lookAtDescriptors(processDirectory.get(), identity, holder);
        // A map that may not be read (a process the kernel guards, which
        // even root may not trace) hides something only from a process
        // whose descriptors hold the file; one that does not keep the log
        // open is not taken to map it.
        if (mappings == MappingLook::include && !lookAtMappings(processDirectory.get(), file, holder) && holder.open)
            seen = false;
        // A process can be counted here and listed below too, when its descriptors hold the file
        // but its maps could not be read.
        if (!seen)
            ++found.hidden;
        if (holder.open || holder.maps) {
            holder.process = {std::strtoul(entry->d_name, nullptr, 10), commandOf(processDirectory.get())};
            found.holders.push_back(std::move(holder));
        }
    }
    return found;
}

} // namespace varnel::platform
