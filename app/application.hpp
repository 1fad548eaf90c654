#pragma once

#include "pass/run_outcome.hpp"
#include "platform/clock.hpp"
#include "platform/program_starter.hpp"
#include "platform/settings_file/profile.hpp"
#include "settings/settings.hpp"
#include "settings/values.hpp"
#include "ui/window_module.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::app {

// The refusal text of a number in use above 15.
inline constexpr std::string_view refusalCaption = "Halt";
inline constexpr std::string_view refusalText = "Invalid number of files to check! (max. 15)";

// What --help and --version print; --help ends with where the guide is.
inline constexpr std::string_view usageText
    = "Usage: varnel [/A | /T | --help | /? | --version]\n"
      "Checks the files listed in VARNEL.INI in the current directory, deletes each one\n"
      "larger than its size limit, appends a report to the run log (VARNEL.LOG) and\n"
      "shows a window with the results.\n"
      "\n"
      "  /A, /a     automatic run: check, write the run log and end without a window\n"
      "  /T, /t     test run: measure and report, delete nothing\n"
      "  --help, /? show this text and end\n"
      "  --version  show the version and end\n"
      "  --check    check VARNEL.INI, print each problem, change nothing and end\n"
      "             (status 0: none found, 1: some found, 3: not readable)\n"
      "\n"
      "A second parameter /E (or --exit-status) makes the exit code tell the run:\n"
      "0 every definition handled, 1 a definition not handled, 2 no run log,\n"
      "3 settings not readable, 4 stopped by an unexpected error.\n"
      "Only the first parameter chooses the run. Without /E the exit code is always 0.";
inline constexpr std::string_view versionText = "varnel " VARNEL_VERSION;

// One start of the program, from reading the settings to the exit routine.
// Owns the program-wide values; the platform pieces come in from outside.
class Application {
public:
    Application(platform::Profile& profile, const platform::Clock& clock, platform::ProgramStarter& starter);
    ~Application();

    // Runs the start-up sequence for this command line; every way out ends
    // here. The exit code: 0, or with the second parameter /E the status of
    // the run.
    [[nodiscard]] int run(std::string_view commandLine);

private:
    void openMainWindow();
    void resetRunValues();
    void refuseNumberInUse();
    void runCheckPassWithRunLog();
    void exitRoutine();
    // Tells the user when a write of the Close failed: in a message box, or
    // on standard error when nobody is there to answer one.
    void tellUnsavedSettings();
    void checkSettings();
    void writeMetrics();
    [[nodiscard]] int runSettingsCheck();
    [[nodiscard]] int exitCode() const;

    settings::ProgramValues m_values;
    settings::Settings m_settings;
    const platform::Clock& m_clock; // read by the run log and the dated names
    ui::WindowContext m_windowContext;
    std::optional<ui::LoadedWindowModule> m_windowModule;
    std::unique_ptr<ui::MainWindow> m_window;
    std::string m_windowFailure;
    bool m_exitRoutineDone = false;
    bool m_nobodyToTell = false; // the window closes for the system, not for the user
    bool m_exitStatusWanted = false; // the second parameter is /E
    pass::RunOutcome m_outcome;
    std::vector<std::string> m_block; // this start's run-log block
    std::string m_metricsFile; // from Metrics of [Report]; empty: none
    bool m_metricsFileWasCut = false;
};

// Runs `body` and gives the exit code, 0 on every way out: anything thrown
// ends it with one line on standard error.
[[nodiscard]] int exitCodeAfter(const std::function<void()>& body);

// Runs `body` and gives the exit code it returns; anything thrown ends it
// with one line on standard error and the code `whenThrown`.
[[nodiscard]] int exitCodeAfter(const std::function<int()>& body, int whenThrown);

// The program: makes the process safe to run, forwards the command line to
// one Application and returns the exit code: 0 on every way out, unless the
// second parameter asks for the run's status.
[[nodiscard]] int run(int argc, const char* const* argv);

} // namespace varnel::app
