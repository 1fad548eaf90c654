#include "platform/profile_files.hpp"

#include "platform/posix/profile_replace.hpp"

#include <unistd.h>

namespace varnel::platform::profile_file {
namespace {

std::string directoryOf(const std::string& path)
{
    const std::string directory = splitPath(path, "/").directory;
    if (directory.empty())
        return ".";
    return directory.size() == 1 ? directory : directory.substr(0, directory.size() - 1);
}

// The settings directory's lock, as the writer sees it.
class SettingsFolderLock final : public ProfileLock {
public:
    SettingsFolderLock(const std::string& path, std::chrono::milliseconds longest)
        : m_directory(directoryOf(path)), m_lock(m_directory, longest)
    {
    }
    [[nodiscard]] bool held() const override { return m_lock.held(); }
    [[nodiscard]] bool waitRanOut() const override { return m_lock.waitRanOut(); }
    [[nodiscard]] std::string whatHeldIt() const override
    {
        return "another program has kept the folder " + m_directory + " locked for 5 seconds";
    }

private:
    std::string m_directory;
    DirectoryLock m_lock;
};

} // namespace

// Names are bytes; only the slash separates.
std::string_view pathSeparators() { return "/"; }

std::string_view temporaryLead() { return "."; }

std::unique_ptr<ProfileLock> lockSettings(const std::string& path, std::chrono::milliseconds longest)
{
    return std::make_unique<SettingsFolderLock>(path, longest);
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

// A UTF-16 file's text is held as UTF-8, the program's own texts already.
std::string toWideFileText(std::string_view text) { return std::string(text); }

std::string fromWideFileText(std::string_view text) { return std::string(text); }

} // namespace varnel::platform::profile_file
