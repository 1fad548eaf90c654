#pragma once

#include <thread>

namespace varnel::ui::qt {

// Reads the system's font configuration on a helper thread for as long as
// the object lives; the destructor waits for it. Parsing that configuration
// is the largest single cost of a window start and needs nothing of the
// toolkit, whose own start takes about as long, so the two run side by side
// where a second processor is free. The thread touches no value of the
// program and changes nothing the window shows: the toolkit's font database
// then finds the configuration read instead of reading it itself.
class FontConfigurationWarmup {
public:
    FontConfigurationWarmup();
    ~FontConfigurationWarmup();
    FontConfigurationWarmup(const FontConfigurationWarmup&) = delete;
    FontConfigurationWarmup& operator=(const FontConfigurationWarmup&) = delete;

private:
    std::thread m_thread;
};

} // namespace varnel::ui::qt
