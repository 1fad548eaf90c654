#include "platform/settings_file/bounded_waits.hpp"

#include "platform/console.hpp"

#include <chrono>
#include <thread>

namespace varnel::platform {
namespace {

// Five seconds each (the line about a writer says so): long enough for an
// editor's save or another run's write, short enough for a scheduled run.
constexpr std::chrono::milliseconds lockWait{5000};
constexpr std::chrono::milliseconds writerWait{5000};
constexpr std::chrono::milliseconds writerPoll{10};

} // namespace

ProfileFileRead WriterWait::read(const std::string& path)
{
    const auto deadline = std::chrono::steady_clock::now() + writerWait;
    for (;;) {
        ProfileFileRead file = profile_file::readWholeFile(path, Writers::refused);
        if (file.outcome != ProfileReadOutcome::held)
            return file;
        if (m_ranOut || std::chrono::steady_clock::now() >= deadline) {
            if (!m_ranOut)
                file.why += " (waited for 5 seconds)";
            m_ranOut = true;
            return file;
        }
        std::this_thread::sleep_for(writerPoll);
    }
}

std::unique_ptr<ProfileLock> LockWait::lock(const std::string& target)
{
    std::unique_ptr<ProfileLock> held
        = profile_file::lockSettings(target, m_ranOut ? std::chrono::milliseconds(0) : lockWait);
    if (held->waitRanOut() && !m_ranOut) {
        m_ranOut = true;
        printErrorLine("Varnel: the settings are written without waiting for the lock of " + held->whatHeldIt());
    }
    return held;
}

} // namespace varnel::platform
