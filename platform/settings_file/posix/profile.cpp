#include "platform/settings_file/profile_files.hpp"

#include "platform/settings_file/posix/profile_replace.hpp"

#include <unistd.h>

namespace varnel::platform::profile_file {
namespace {

// The settings directory's lock, as the writer sees it.
class SettingsFolderLock final : public ProfileLock {
public:
    SettingsFolderLock(const std::string& path, std::chrono::milliseconds longest)
        // "folder/." is the folder itself, "." for a bare name.
        : m_path(path), m_lock(splitPath(path, "/").directory + ".", longest)
    {
    }
    [[nodiscard]] bool held() const override { return m_lock.held(); }
    [[nodiscard]] bool waitRanOut() const override { return m_lock.waitRanOut(); }
    [[nodiscard]] std::string whatHeldIt() const override { return "the folder of " + m_path + ": " + m_lock.holder(); }

private:
    std::string m_path;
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

// The program's texts are UTF-8 already, as a Unicode file's text is held.
const profile::TextConversion* textConversion() { return nullptr; }

} // namespace varnel::platform::profile_file
