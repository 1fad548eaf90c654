#include "platform/settings_file/profile_files.hpp"

#include "platform/win32/named_mutex.hpp"

namespace varnel::platform::profile_file {
namespace {

// The mutex that keeps writers of one settings file apart, named after the
// file's full path. Where another program holds it past the wait, writes go
// on without it: still atomic, and the version check before the replace
// keeps every other writer's change.
class SettingsMutex final : public ProfileLock {
public:
    SettingsMutex(const std::string& path, std::chrono::milliseconds longest)
        : m_path(path), m_mutex("settings", path, static_cast<unsigned long>(longest.count()))
    {
    }
    [[nodiscard]] bool held() const override { return m_mutex.held(); }
    [[nodiscard]] bool waitRanOut() const override { return !m_mutex.held(); }
    [[nodiscard]] std::string whatHeldIt() const override
    {
        return m_path + ": another program has held it for 5 seconds";
    }

private:
    std::string m_path;
    NamedMutex m_mutex;
};

} // namespace

// Either slash separates, and a drive's colon ends its directory part.
std::string_view pathSeparators() { return "\\/:"; }

std::string_view temporaryLead() { return ""; }

std::unique_ptr<ProfileLock> lockSettings(const std::string& path, std::chrono::milliseconds longest)
{
    return std::make_unique<SettingsMutex>(path, longest);
}

// No links to follow: the file named is the file replaced.
std::optional<std::string> writeTarget(const std::string& path) { return path; }

} // namespace varnel::platform::profile_file
