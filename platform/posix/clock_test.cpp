// The machine's clock counts local time in the time zone of TZ and UTC in
// none: near UTC midnight the two dates differ.
#include "platform/clock.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace varnel::platform {
namespace {

using namespace std::chrono;

// Sets TZ for the life of the object.
class TimeZone {
public:
    explicit TimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<std::string> m_old;
};

sys_seconds secondsOf(const DateTime& moment)
{
    return sys_days{
               year{moment.year} / month{static_cast<unsigned>(moment.month)} / day{static_cast<unsigned>(moment.day)}}
    + hours{moment.hour} + minutes{moment.minute} + seconds{moment.second};
}

TEST(SystemClockTest, LocalTimeFollowsTheTimeZoneAndUtcDoesNot)
{
    struct Row {
        const char* zone;
        hours ahead; // of UTC
    };
    const Row rows[] = {{"<+14>-14", hours{14}}, {"<-12>12", hours{-12}}, {"UTC0", hours{0}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zone);
        const TimeZone zone(row.zone);
        for (int attempt = 0; attempt < 10; ++attempt) {
            const std::time_t before = std::time(nullptr);
            const SystemClock clock;
            const DateTime local = clock.now();
            const DateTime utc = clock.utcNow();
            if (std::time(nullptr) != before)
                continue;
            EXPECT_EQ(secondsOf(local) - secondsOf(utc), row.ahead);
            EXPECT_EQ(secondsOf(utc), sys_seconds{seconds{before}});
            break;
        }
    }
}

} // namespace
} // namespace varnel::platform
