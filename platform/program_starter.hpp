#pragma once

#include <string>
#include <string_view>

namespace varnel::platform {

// Starts programs from a Windows-style command line, as separate processes
// that nobody waits for. A seam, so tests record instead of starting.
class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Starts the command line and returns at once; a failure to start is not
    // reported, as nothing would be shown for it anyway.
    virtual void run(std::string_view commandLine) = 0;
};

// This system's starter: the program is started detached, never through a
// shell, so it outlives the window and leaves no zombie behind.
class SystemProgramStarter final : public ProgramStarter {
public:
    void run(std::string_view commandLine) override;
};

} // namespace varnel::platform
