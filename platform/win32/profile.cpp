#include "platform/profile.hpp"

#include "platform/console.hpp"
#include "platform/profile_cache.hpp"
#include "platform/win32/code_page.hpp"
#include "platform/win32/file_handle.hpp"
#include "platform/win32/named_mutex.hpp"
#include "profile/encoding.hpp"
#include "profile/index.hpp"
#include "profile/lines.hpp"
#include "profile/update.hpp"

#include <optional>
#include <random>
#include <set>
#include <windows.h>

namespace varnel::platform {

using profile::Index;

namespace {

// Larger files are no settings file and are not loaded into memory: read as
// missing keys, never written.
constexpr std::uint64_t maxSettingsFileSize = std::uint64_t{256} << 20;

// A settings file edited between our read and our replace is read again and
// the change made anew; a file that keeps changing is left to its editor.
constexpr int replaceAttempts = 5;

// What tells one version of a file from another without reading it.
struct FileVersion {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    DWORD sizeHigh = 0;
    DWORD sizeLow = 0;
    FILETIME modified{};

    friend bool operator==(const FileVersion& a, const FileVersion& b)
    {
        return a.volume == b.volume && a.indexHigh == b.indexHigh && a.indexLow == b.indexLow
            && a.sizeHigh == b.sizeHigh && a.sizeLow == b.sizeLow
            && a.modified.dwLowDateTime == b.modified.dwLowDateTime
            && a.modified.dwHighDateTime == b.modified.dwHighDateTime;
    }
};

FileVersion versionFrom(const BY_HANDLE_FILE_INFORMATION& information)
{
    return {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow,
        information.nFileSizeHigh, information.nFileSizeLow, information.ftLastWriteTime};
}

enum class ReadOutcome { read, missing, failed };

struct FileContent {
    ReadOutcome outcome = ReadOutcome::failed;
    std::string bytes;
    FileVersion version;
    DWORD attributes = 0;
};

FileContent outcomeOnly(ReadOutcome outcome)
{
    FileContent content;
    content.outcome = outcome;
    return content;
}

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Shared with everyone, so an editor that has the file open is no obstacle.
OwnedHandle openForReading(const std::string& path)
{
    return OwnedHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool isDiskFile(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information)
{
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information)
        && !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<FileVersion> versionOf(const std::string& path)
{
    const OwnedHandle file = openForReading(path);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file.valid() || !isDiskFile(file.get(), information))
        return std::nullopt;
    return versionFrom(information);
}

FileContent readWholeFile(const std::string& path)
{
    const OwnedHandle file = openForReading(path);
    if (!file.valid())
        return outcomeOnly(isMissing(GetLastError()) ? ReadOutcome::missing : ReadOutcome::failed);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!isDiskFile(file.get(), information))
        return {};
    const std::uint64_t size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    if (size > maxSettingsFileSize)
        return {};
    FileContent content{ReadOutcome::read, std::string(static_cast<std::size_t>(size), '\0'), versionFrom(information),
        information.dwFileAttributes};
    std::size_t done = 0;
    while (done < content.bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(file.get(), content.bytes.data() + done, static_cast<DWORD>(content.bytes.size() - done), &read,
                nullptr))
            return {};
        if (read == 0)
            break; // shortened meanwhile: the version check before any replace catches it
        done += read;
    }
    content.bytes.resize(done);
    return content;
}

std::string directoryOf(const std::string& path)
{
    const std::size_t separator = path.find_last_of("\\/:");
    if (separator == std::string::npos)
        return ".";
    return path.substr(0, separator + 1);
}

std::string joined(const std::string& directory, const std::string& name)
{
    return directory == "." ? name : directory + name;
}

std::string baseNameOf(const std::string& path)
{
    const std::size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

constexpr std::string_view temporaryMark = ".new-";
constexpr std::size_t temporarySuffixLength = 8;

std::string temporaryPrefix(const std::string& path) { return baseNameOf(path) + std::string(temporaryMark); }

// Temporary files that a killed writer left behind; only called while the
// settings mutex is held, when no other writer is between making and
// placing one.
void removeLeftovers(const std::string& path)
{
    const std::string prefix = temporaryPrefix(path);
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA(joined(directoryOf(path), prefix + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string_view name = found.cFileName;
        if (name.size() == prefix.size() + temporarySuffixLength && name.starts_with(prefix))
            DeleteFileA(joined(directoryOf(path), std::string(name)).c_str());
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// A new file beside `path` holding `bytes`, flushed to the device; its name
// starts with the settings file's own, so a leftover is easy to place.
std::optional<std::string> writeTemporary(const std::string& path, std::string_view bytes)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::minstd_rand random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(temporarySuffixLength, 'x');
        for (char& c : suffix)
            c = letters[random() % (sizeof letters - 1)];
        std::string temporary = joined(directoryOf(path), temporaryPrefix(path) + suffix);
        OwnedHandle file(
            CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            if (GetLastError() == ERROR_FILE_EXISTS)
                continue;
            return std::nullopt;
        }
        DWORD written = 0;
        const bool filled = bytes.empty()
            || (WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
                && written == bytes.size());
        if (filled && FlushFileBuffers(file.get()) && file.close())
            return temporary;
        file = OwnedHandle();
        DeleteFileA(temporary.c_str());
        return std::nullopt;
    }
    return std::nullopt;
}

// Puts the temporary file in the settings file's place. ReplaceFileA keeps
// the old file's attributes and security; a new file is moved in only while
// its name is still free, so one that an editor saved meanwhile stays.
bool putInPlace(const std::string& path, const std::string& temporary, bool exists)
{
    if (exists)
        return ReplaceFileA(
            path.c_str(), temporary.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    return MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH);
}

} // namespace

struct SystemProfile::Cache : ProfileCache<FileVersion> {
    // Keys already said to hold a name the code page cannot hold.
    std::set<std::string> reportedKeys;

    const Index* lookUp(const std::string& path)
    {
        return ProfileCache::lookUp(path, versionOf, [](const std::string& name) -> std::optional<Read> {
            FileContent file = readWholeFile(name);
            if (file.outcome != ReadOutcome::read)
                return std::nullopt;
            return Read{file.version, std::move(file.bytes)};
        });
    }
};

SystemProfile::SystemProfile() : m_cache(std::make_unique<Cache>()) { }

SystemProfile::~SystemProfile() = default;

void SystemProfile::beginReadRun() { m_cache->beginReadRun(); }

void SystemProfile::endReadRun() { m_cache->endReadRun(); }

std::string SystemProfile::read(
    std::string_view fileName, std::string_view section, std::string_view key, std::string_view defaultValue)
{
    const Index* index = m_cache->lookUp(std::string(fileName));
    if (index && profile::isUnicode(m_cache->encoding())) {
        const std::optional<std::string> value = index->find(AnsiCodePage::utf8Of(section), AnsiCodePage::utf8Of(key));
        if (!value)
            return std::string(defaultValue);
        AnsiCodePage::Text ansi = AnsiCodePage::ansiOf(*value);
        if (!ansi.exact && m_cache->reportedKeys.insert(std::string(section) + "/" + std::string(key)).second)
            printErrorLine("Varnel: " + std::string(key) + " of [" + std::string(section) + "] in "
                + std::string(fileName) + " holds characters that the ANSI code page cannot hold (" + ansi.text
                + "); no file by that name can be opened, and the line is kept as it stands");
        return std::move(ansi.text);
    }
    std::optional<std::string> value = index ? index->find(section, key) : std::nullopt;
    return value ? std::move(*value) : std::string(defaultValue);
}

bool SystemProfile::write(
    std::string_view fileName, std::string_view section, std::string_view key, std::string_view value)
{
    endReadRun();
    if (!profile::namesWritable(section, key))
        return false;
    const std::string path(fileName);
    // A run writes back every configured name as it was read: when the parse
    // of the unchanged file already reads the new value, the write would
    // change nothing, so it costs one look instead of a lock and a fresh read.
    // Only for values a read gives back whole.
    if (const Index* index = m_cache->lookUp(path)) {
        const bool unicode = profile::isUnicode(m_cache->encoding());
        const std::string wanted(profile::writeForm(value));
        std::optional<std::string> current = unicode
            ? index->find(AnsiCodePage::utf8Of(section), AnsiCodePage::utf8Of(key))
            : index->find(section, key);
        if (current && unicode)
            current = AnsiCodePage::ansiOf(*current).text;
        if (wanted.size() < profile::maxValueLength && current && *current == wanted)
            return true;
    }
    // Held from reading the file to putting the new one in its place, so a
    // second instance starts from this write's result.
    const NamedMutex lock("settings", path);
    if (!lock.held())
        printErrorLine("Varnel: another program holds the settings lock of " + path + "; writing without it");
    else
        removeLeftovers(path);
    m_cache->forget();
    for (int attempt = 0; attempt < replaceAttempts; ++attempt) {
        const FileContent file = readWholeFile(path);
        if (file.outcome == ReadOutcome::failed)
            return false;
        const bool exists = file.outcome == ReadOutcome::read;
        // Read-only is never written, also where the system itself would let
        // the write through (an administrator, or Wine run as root).
        if (exists && (file.attributes & FILE_ATTRIBUTE_READONLY))
            return false;
        const AnsiCodePage codePage;
        const profile::FileUpdate update = profile::fileUpdate(file.bytes, section, key, value, &codePage);
        if (!update.possible)
            return false;
        if (!update.bytes)
            return true; // already holds that value: nothing to write
        const std::optional<std::string>& updated = update.bytes;
        const std::optional<std::string> temporary = writeTemporary(path, *updated);
        if (!temporary)
            return false;
        // An editor's save since our read must not be undone: the change is
        // made again from the file as it now is.
        const FileContent now = readWholeFile(path);
        const bool unchanged
            = now.outcome == file.outcome && (!exists || (now.version == file.version && now.bytes == file.bytes));
        if (unchanged && putInPlace(path, *temporary, exists))
            return true;
        const DWORD error = GetLastError();
        DeleteFileA(temporary->c_str());
        // Only a file changed or created meanwhile is worth another attempt.
        if (unchanged && error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

} // namespace varnel::platform
