#pragma once

#include "settings/values.hpp"

#include <string>
#include <string_view>

namespace varnel::app {

// The first parameter of a command line: the program name (a name in
// quotation marks as one item, blanks and all) and the white space around it
// are skipped; the parameter then ends at a character below "!", a comma, a
// "/" that is not its first character, the end, or 255 characters.
settings::ParameterText fetchFirstParameter(std::string_view commandLine);

// The parameter after the first one, by the same rules; empty when there is
// none. The first parameter alone steers the run; this one only asks for
// more of what the run tells.
[[nodiscard]] std::string fetchSecondParameter(std::string_view commandLine);

// "/E" in any case, or "--exit-status": the exit code says how the run went.
[[nodiscard]] bool isExitStatusRequest(std::string_view secondParameter);

// "/T" or "/t": measure and report, delete nothing.
[[nodiscard]] bool isTestSwitch(const settings::ParameterText& parameter);
// A help request in any of the forms people type first ("--help", "/?",
// "-h", "-?", "/h", "/help", "-help", any case): print the usage and end,
// with no pass. A start that deletes files is no answer to a question.
[[nodiscard]] bool isHelpRequest(const settings::ParameterText& parameter);
// A version request ("--version", "-V", "/V", any case): print the version
// and end, with no pass.
[[nodiscard]] bool isVersionRequest(const settings::ParameterText& parameter);
// "--check", or "/check" in any case as on Windows: check the settings,
// print each problem, and end without a pass.
[[nodiscard]] bool isCheckRequest(const settings::ParameterText& parameter);
// "/A" or "/a": end right after the pass, without the window.
[[nodiscard]] bool isAutomaticSwitch(const settings::ParameterText& parameter);

} // namespace varnel::app
