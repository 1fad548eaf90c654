#pragma once

#include "platform/line_kind.hpp"
#include "platform/result.hpp"

#include <string>
#include <string_view>

namespace varnel::platform {

// Writes one line (a line end is added) to standard error, unbuffered, so it
// is seen even when the process ends right after. A failed write (a closed
// pipe) is given up silently. Where standard error is the systemd journal
// the line starts with its kind's priority prefix ("<4>"); where nobody
// receives it on Windows, it goes to the event log with its kind's ID and
// level. Anywhere else the text goes out as it is.
void printErrorLine(std::string_view text, LineKind kind = LineKind::notHandled);

// The same, and also where the system keeps what kept a program from its
// job for an administrator to look at (Windows' Application log; on Linux a
// service's standard error is its journal already).
void printErrorLineAndLog(std::string_view text, LineKind kind = LineKind::notHandled);

// The same on standard output.
void printOutputLine(std::string_view text);

// Where a user finds the whole guide: the man page where the system has
// them, else the readme shipped beside the program.
[[nodiscard]] std::string_view guideName();

// The reason for a failure, in English.
[[nodiscard]] std::string errorText(const SystemError& error);

// Whether a failure says that the file (or a folder on its way) is not there.
[[nodiscard]] bool isMissingFile(const SystemError& error);

} // namespace varnel::platform
