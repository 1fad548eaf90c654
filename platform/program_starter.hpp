#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// The argument vector a command line stands for on this system: words split
// at blanks and tabs; "notepad.exe FILE" (any case, any directory) becomes
// the desktop's default application for FILE, `xdg-open FILE`, where FILE is
// the whole rest of the line (as Notepad reads it) with its backslashes read
// as directory separators. Empty for a blank line.
std::vector<std::string> hostCommand(std::string_view commandLine);

// The POSIX starter: the program is found on PATH and started with an
// argument vector (never through a shell) in its own session, detached, so
// it outlives the window and leaves no zombie behind.
class PosixProgramStarter final : public ProgramStarter {
public:
    void run(std::string_view commandLine) override;
};

} // namespace varnel::platform
