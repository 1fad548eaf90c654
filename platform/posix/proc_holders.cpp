#include "platform/posix/proc_holders.hpp"

#include "platform/posix/file_identity.hpp"
#include "platform/posix/owned_fd.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace varnel::platform {

namespace {

bool isNumber(std::string_view name)
{
    return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos;
}

// What looking at a process that ended since /proc was read gives.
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

// What a descriptor's fdinfo says ("flags:\t0102001", "ino:\t1234").
struct DescriptorInfo {
    int flags = 0;
    std::optional<unsigned long long> inode; // kernels before 5.14 leave it out
};

// The number after `field` at the start of a line of fdinfo text, in base `base`.
template <typename Number> std::optional<Number> infoField(const std::string& info, std::string_view field, int base)
{
    std::size_t at = info.find(field);
    while (at != std::string::npos && at != 0 && info[at - 1] != '\n')
        at = info.find(field, at + 1);
    if (at == std::string::npos)
        return std::nullopt;
    const std::size_t digits = info.find_first_of("0123456789", at + field.size());
    if (digits == std::string::npos)
        return std::nullopt;
    Number value = 0;
    const auto [end, error] = std::from_chars(info.data() + digits, info.data() + info.size(), value, base);
    if (error != std::errc())
        return std::nullopt;
    return value;
}

std::optional<DescriptorInfo> descriptorInfo(int processDirectory, const char* fd)
{
    const std::optional<std::string> info = readProcFile(processDirectory, ("fdinfo/" + std::string(fd)).c_str());
    if (!info)
        return std::nullopt;
    const std::optional<int> flags = infoField<int>(*info, "flags:", 8);
    if (!flags)
        return std::nullopt;
    return DescriptorInfo{*flags, infoField<unsigned long long>(*info, "ino:", 10)};
}

// Whether descriptor `fd` (an entry of the process's fd folder) is open on
// `file` now.
bool openOn(int fdDirectory, const char* fd, FileIdentity file)
{
    struct stat target { };
    // Following the descriptor's link gives the open file itself.
    return fstatat(fdDirectory, fd, &target, 0) == 0 && identityOf(target) == file;
}

// How descriptor `fd` is open, read so that the flags are those of its
// open on `file`: a writer that opens the file for each line closes it and
// may reuse the number for another file between two reads. Nullopt with
// `gone` set when the descriptor is no longer on the file.
std::optional<DescriptorInfo> flagsOnFile(
    int processDirectory, int fdDirectory, const char* fd, FileIdentity file, unsigned long long inode, bool& gone)
{
    constexpr int tries = 5;
    for (int attempt = 0; attempt < tries; ++attempt) {
        const std::optional<DescriptorInfo> info = descriptorInfo(processDirectory, fd);
        if (!openOn(fdDirectory, fd, file)) {
            gone = true;
            return std::nullopt;
        }
        // Unreadable or read from another open that had the number for a
        // moment (closed and opened again since): read again.
        if (info && (!info->inode || *info->inode == inode))
            return info;
    }
    return std::nullopt;
}

// The file a line of /proc/PID/maps ("start-end perms offset MAJ:MIN inode
// path") maps; nullopt for a line that does not read so.
std::optional<FileIdentity> mappedFile(std::string_view line)
{
    std::size_t field = 0;
    std::size_t at = 0;
    std::string_view fields[5];
    while (field < 5 && at < line.size()) {
        const std::size_t end = line.find(' ', at);
        fields[field++] = line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        if (end == std::string_view::npos)
            break;
        at = line.find_first_not_of(' ', end);
    }
    if (field < 5)
        return std::nullopt;
    const std::size_t colon = fields[3].find(':');
    unsigned int major = 0;
    unsigned int minor = 0;
    unsigned long long inode = 0;
    if (colon == std::string_view::npos
        || std::from_chars(fields[3].data(), fields[3].data() + colon, major, 16).ec != std::errc()
        || std::from_chars(fields[3].data() + colon + 1, fields[3].data() + fields[3].size(), minor, 16).ec
            != std::errc()
        || std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), inode).ec != std::errc())
        return std::nullopt;
    return FileIdentity(static_cast<std::uint64_t>(makedev(major, minor)), inode);
}

// The parent's number from /proc/PID/stat ("812 (nginx) S 700 ..."); 0
// when it cannot be read. The command may hold blanks and parentheses, so
// the fields are counted from its last ")".
unsigned long parentOf(int processDirectory)
{
    const std::optional<std::string> stat = readProcFile(processDirectory, "stat");
    const std::size_t close = stat ? stat->rfind(')') : std::string::npos;
    if (close == std::string::npos || close + 4 >= stat->size())
        return 0;
    unsigned long parent = 0;
    const std::size_t at = stat->find_first_of("0123456789", close + 3);
    if (at == std::string::npos)
        return 0;
    (void)std::from_chars(stat->data() + at, stat->data() + stat->size(), parent);
    return parent;
}

std::string commandOf(int processDirectory)
{
    std::string command = readProcFile(processDirectory, "comm").value_or("");
    while (!command.empty() && command.back() == '\n')
        command.pop_back();
    return command;
}

// One question as the walk goes.
struct Asked {
    const HolderQuestion* question;
    ProcHolders found;
    bool answered = false; // nothing more to learn: HolderLook::anyone, and a holder found
};

// One question still open, in the process being looked at.
struct InProcess {
    Asked* asked;
    ProcHolder holder;
    bool done = false; // this process needs no more reading for it
};

bool wantsFlags(HolderLook look) { return look == HolderLook::how || look == HolderLook::howAndMaps; }

// What one descriptor on the file tells of its holder.
void noteDescriptor(int processDirectory, int fdDirectory, const char* fd, unsigned long long inode, InProcess& look)
{
    if (!wantsFlags(look.asked->question->look)) {
        look.holder.open = true;
        look.done = true;
        return;
    }
    bool gone = false;
    const std::optional<DescriptorInfo> info
        = flagsOnFile(processDirectory, fdDirectory, fd, look.asked->question->file, inode, gone);
    if (gone)
        return;
    look.holder.open = true;
    if (!info)
        look.holder.flagsUnreadable = true;
    else if ((info->flags & O_ACCMODE) != O_RDONLY && (info->flags & O_APPEND) == 0)
        look.holder.writesWithoutAppend = true;
}

// Reads the process's descriptors for `looks`, only as far as one of them
// still needs; false when they may not be read.
bool readDescriptors(int processDirectory, bool ownProcess, std::vector<InProcess>& looks)
{
    OwnedFd fdDirectory(openat(processDirectory, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fdDirectory.valid())
        return endedMeanwhile(errno);
    const DirectoryStream entries = openDirectoryStream(std::move(fdDirectory));
    if (!entries)
        return false;
    const auto allDone
        = [&] { return std::all_of(looks.begin(), looks.end(), [](const InProcess& look) { return look.done; }); };
    while (const dirent* entry = readdir(entries.get())) {
        if (!isNumber(entry->d_name))
            continue;
        struct stat target { };
        // Following the descriptor's link gives the open file itself.
        if (fstatat(dirfd(entries.get()), entry->d_name, &target, 0) != 0)
            continue;
        const FileIdentity file = identityOf(target);
        const int fd = std::atoi(entry->d_name);
        bool matched = false;
        for (InProcess& look : looks) {
            const HolderQuestion& question = *look.asked->question;
            if (look.done || question.file != file || (ownProcess && fd == question.ownDescriptor))
                continue;
            noteDescriptor(processDirectory, dirfd(entries.get()), entry->d_name,
                static_cast<unsigned long long>(target.st_ino), look);
            matched = true;
        }
        if (matched && allDone())
            break;
    }
    return true;
}

// Reads the process's memory map for the looks that ask for it; false when
// it may not be read.
bool readMappings(int processDirectory, std::vector<InProcess>& looks)
{
    const auto unmapped = [](const InProcess& look) {
        return look.asked->question->look == HolderLook::howAndMaps && !look.holder.maps;
    };
    if (std::none_of(looks.begin(), looks.end(), unmapped))
        return true;
    const std::optional<std::string> maps = readProcFile(processDirectory, "maps");
    if (!maps)
        return endedMeanwhile(errno);
    std::string_view rest = *maps;
    while (!rest.empty() && std::any_of(looks.begin(), looks.end(), unmapped)) {
        const std::size_t end = rest.find('\n');
        if (const std::optional<FileIdentity> mapped = mappedFile(rest.substr(0, end))) {
            for (InProcess& look : looks) {
                if (unmapped(look) && look.asked->question->file == *mapped)
                    look.holder.maps = true;
            }
        }
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return true;
}

// Looks at one process for every question still open.
void lookAtProcess(int processDirectory, unsigned long id, bool ownProcess, std::vector<InProcess>& looks)
{
    const bool descriptorsSeen = readDescriptors(processDirectory, ownProcess, looks);
    const bool mapsSeen = readMappings(processDirectory, looks);
    std::optional<std::string> command;
    unsigned long parent = 0;
    for (InProcess& look : looks) {
        Asked& asked = *look.asked;
        const HolderLook kind = asked.question->look;
        // A map that may not be read (a process the kernel guards, which
        // even root may not trace) hides something only from a process
        // whose descriptors hold the file; one that does not keep the log
        // open is not taken to map it.
        if (!descriptorsSeen || (kind == HolderLook::howAndMaps && !mapsSeen && look.holder.open))
            ++asked.found.hidden;
        if (!look.holder.open && !look.holder.maps)
            continue;
        // Whether anybody holds it needs no name.
        if (kind != HolderLook::anyone && !command) {
            command = commandOf(processDirectory);
            parent = parentOf(processDirectory);
        }
        look.holder.process = {id, command.value_or(""), parent};
        asked.found.holders.push_back(std::move(look.holder));
        asked.answered = kind == HolderLook::anyone;
    }
}

// One process as the run's one walk found it: the files its descriptors
// were open on and, once a question asked for mappings, the files it mapped.
struct WalkedProcess {
    unsigned long id = 0;
    bool own = false;
    bool descriptorsRead = false;
    std::vector<FileIdentity> open;
    bool mapsRead = false;
    std::vector<FileIdentity> mapped;
};

} // namespace

// Every process of /proc, walked once for a whole run, at its first question.
struct HolderLookRun::Walk {
    bool taken = false;
    bool procRead = false;
    std::vector<WalkedProcess> processes;
    bool mapsWalked = false;
};

namespace {

using Walk = HolderLookRun::Walk;

// The run's walk while a HolderLookRun lives; nullptr otherwise.
Walk*& runWalk()
{
    static Walk* walk = nullptr;
    return walk;
}

std::vector<FileIdentity> descriptorFiles(int processDirectory, bool& read)
{
    std::vector<FileIdentity> files;
    const DirectoryStream entries
        = openDirectoryStream(OwnedFd(openat(processDirectory, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    read = entries != nullptr || endedMeanwhile(errno);
    if (!entries)
        return files;
    while (const dirent* entry = readdir(entries.get())) {
        struct stat target { };
        if (isNumber(entry->d_name) && fstatat(dirfd(entries.get()), entry->d_name, &target, 0) == 0
            && S_ISREG(target.st_mode))
            files.push_back(identityOf(target));
    }
    return files;
}

Walk walkEveryProcess()
{
    Walk walk;
    walk.taken = true;
    const DirectoryStream processes = openDirectoryStream(OwnedFd(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    walk.procRead = processes != nullptr;
    const unsigned long self = static_cast<unsigned long>(getpid());
    while (processes) {
        const dirent* entry = readdir(processes.get());
        if (entry == nullptr)
            break;
        if (!isNumber(entry->d_name))
            continue;
        WalkedProcess process;
        process.id = std::strtoul(entry->d_name, nullptr, 10);
        process.own = process.id == self;
        if (!process.own) {
            const OwnedFd directory(openat(dirfd(processes.get()), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (directory.valid())
                process.open = descriptorFiles(directory.get(), process.descriptorsRead);
            else if (endedMeanwhile(errno))
                continue;
        }
        walk.processes.push_back(std::move(process));
    }
    return walk;
}

// The mapped files of every process in the walk, read once, the first time
// a question asks about mappings.
void walkMappings(Walk& walk)
{
    walk.mapsWalked = true;
    const OwnedFd proc(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (WalkedProcess& process : walk.processes) {
        if (process.own)
            continue;
        const OwnedFd directory(
            openat(proc.get(), std::to_string(process.id).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        const std::optional<std::string> maps
            = directory.valid() ? readProcFile(directory.get(), "maps") : std::nullopt;
        process.mapsRead = maps.has_value();
        if (!maps)
            continue;
        std::string_view rest = *maps;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::optional<FileIdentity> file = mappedFile(rest.substr(0, end));
            if (file && std::find(process.mapped.begin(), process.mapped.end(), *file) == process.mapped.end())
                process.mapped.push_back(*file);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
    }
}

bool among(const std::vector<FileIdentity>& files, FileIdentity file)
{
    return std::find(files.begin(), files.end(), file) != files.end();
}

// Whether the walk shows the process with something a question asks about:
// then it is looked at again, live.
bool worthALook(const WalkedProcess& process, const HolderQuestion& question)
{
    return among(process.open, question.file)
        || (question.look == HolderLook::howAndMaps && process.mapsRead && among(process.mapped, question.file));
}

// Looks at one process live for `looks`; false when it has ended.
bool lookAgain(int proc, unsigned long id, bool ownProcess, std::vector<InProcess>& looks)
{
    const OwnedFd directory(openat(proc, std::to_string(id).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid()) {
        if (!endedMeanwhile(errno)) {
            for (InProcess& look : looks)
                ++look.asked->found.hidden;
        }
        return false;
    }
    lookAtProcess(directory.get(), id, ownProcess, looks);
    return true;
}

// The questions answered from the run's walk: only the processes it showed
// with the file open or mapped are read again, right now; this process is
// always looked at as it is now.
void answerFromWalk(Walk& walk, std::vector<Asked>& asked)
{
    if (!walk.procRead) {
        for (Asked& one : asked)
            one.found.hidden = 1;
        return;
    }
    if (!walk.mapsWalked && std::any_of(asked.begin(), asked.end(), [](const Asked& one) {
            return one.question->look == HolderLook::howAndMaps;
        }))
        walkMappings(walk);
    const OwnedFd proc(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<InProcess> looks;
    for (const WalkedProcess& process : walk.processes) {
        looks.clear();
        for (Asked& one : asked) {
            if (one.answered || (process.own && one.question->self == OwnProcess::leftOut))
                continue;
            if (!process.own && !process.descriptorsRead) {
                ++one.found.hidden;
                continue;
            }
            if (!process.own && one.question->look == HolderLook::howAndMaps && !process.mapsRead
                && among(process.open, one.question->file))
                ++one.found.hidden;
            if (process.own || worthALook(process, *one.question))
                looks.push_back({&one, {}, false});
        }
        if (!looks.empty())
            (void)lookAgain(proc.get(), process.id, process.own, looks);
    }
}

} // namespace

HolderLookRun::HolderLookRun()
{
    // An inner one leaves the outer one's walk in use.
    if (runWalk() == nullptr) {
        m_walk = std::make_unique<Walk>();
        runWalk() = m_walk.get();
    }
}

HolderLookRun::~HolderLookRun()
{
    if (m_walk)
        runWalk() = nullptr;
}

std::vector<ProcHolders> findProcHolders(std::span<const HolderQuestion> questions)
{
    std::vector<Asked> asked;
    for (const HolderQuestion& question : questions)
        asked.push_back({&question, {}, false});
    if (Walk* const walk = runWalk()) {
        if (!walk->taken)
            *walk = walkEveryProcess();
        answerFromWalk(*walk, asked);
        std::vector<ProcHolders> answers;
        for (Asked& one : asked)
            answers.push_back(std::move(one.found));
        return answers;
    }
    const auto allAnswered
        = [&] { return std::all_of(asked.begin(), asked.end(), [](const Asked& one) { return one.answered; }); };
    const DirectoryStream processes = openDirectoryStream(OwnedFd(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!processes) {
        for (Asked& one : asked)
            one.found.hidden = 1; // nobody can tell
    }
    const unsigned long self = static_cast<unsigned long>(getpid());
    std::vector<InProcess> looks;
    // Looked through to the end, unless every question is answered: a holder
    // found is a truer reason than doubt.
    while (processes && !allAnswered()) {
        const dirent* entry = readdir(processes.get());
        if (entry == nullptr)
            break;
        if (!isNumber(entry->d_name))
            continue;
        const unsigned long id = std::strtoul(entry->d_name, nullptr, 10);
        const bool ownProcess = id == self;
        looks.clear();
        for (Asked& one : asked) {
            if (!one.answered && !(ownProcess && one.question->self == OwnProcess::leftOut))
                looks.push_back({&one, {}, false});
        }
        if (looks.empty())
            continue;
        const OwnedFd processDirectory(
            openat(dirfd(processes.get()), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!processDirectory.valid()) {
            if (!endedMeanwhile(errno)) {
                for (InProcess& look : looks)
                    ++look.asked->found.hidden;
            }
            continue;
        }
        lookAtProcess(processDirectory.get(), id, ownProcess, looks);
    }
    std::vector<ProcHolders> answers;
    for (Asked& one : asked)
        answers.push_back(std::move(one.found));
    return answers;
}

ProcHolders findProcHolders(const HolderQuestion& question)
{
    return std::move(findProcHolders(std::span(&question, 1)).front());
}

} // namespace varnel::platform
