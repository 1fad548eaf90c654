#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace varnel::platform {

// Why a command line could not be started: what it was to open (for a
// Notepad line the file, as an absolute path; else the program) and the
// reason, for a person to read.
struct StartFailure {
    std::string target;
    std::string reason;
};

// Starts programs from a Windows-style command line, as separate processes
// that nobody waits for. A seam, so tests record instead of starting.
class ProgramStarter {
public:
    virtual ~ProgramStarter() = default;
    // Starts the command line. Nothing when the program runs; the failure
    // when it cannot be started or ends at once with an error. Waits a
    // moment at most (a fraction of a second) for such an early end: a
    // program still running then has started. A blank line starts nothing
    // and is no failure.
    [[nodiscard]] virtual std::optional<StartFailure> run(std::string_view commandLine) = 0;
};

// This system's starter: the program is started detached, never through a
// shell, so it outlives the window and leaves no zombie behind.
class SystemProgramStarter final : public ProgramStarter {
public:
    [[nodiscard]] std::optional<StartFailure> run(std::string_view commandLine) override;
};

// The readme.txt installed with the program, which Help opens where the
// current folder has none: on Linux share/doc/varnel/readme.txt under the
// program's prefix, on Windows the one beside the program. Empty when there
// is none.
[[nodiscard]] std::string installedReadme();

// Whether `name` (a backslash is a directory separator) is an existing
// regular file.
[[nodiscard]] bool isExistingFile(std::string_view name);

} // namespace varnel::platform
