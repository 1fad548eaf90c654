#include "app/application.hpp"

#include "app/first_parameter.hpp"
#include "pass/check_pass.hpp"
#include "pass/metrics.hpp"
#include "pass/run_log.hpp"
#include "platform/command_line.hpp"
#include "platform/console.hpp"
#include "platform/end_request.hpp"
#include "platform/process.hpp"
#include "platform/shown_path.hpp"
#include "platform/text_file.hpp"
#include "settings/settings_check.hpp"
#include "ui/placement.hpp"
#include "ui/window_behaviour.hpp"

#include <chrono>
#include <exception>
#include <string>

namespace varnel::app {

namespace {

// Every administrator tries these first; a start that deletes files is no
// answer to either, so they end before the settings are even read.
bool answeredInformationRequest(const settings::ParameterText& parameter)
{
    if (isHelpRequest(parameter)) {
        platform::printOutputLine(std::string(usageText) + " See " + std::string(platform::guideName()) + ".");
        return true;
    }
    if (isVersionRequest(parameter)) {
        platform::printOutputLine(versionText);
        return true;
    }
    return false;
}

} // namespace

Application::Application(platform::Profile& profile, const platform::Clock& clock, platform::ProgramStarter& starter)
    : m_settings(profile), m_clock(clock), m_windowContext{m_values, m_settings, starter}
{
    m_windowContext.installedReadme = platform::installedReadme();
}

Application::~Application()
{
    // The window's code lives in the module: the window goes first.
    m_window.reset();
    m_windowModule.reset();
}

int Application::run(std::string_view commandLine)
{
    if (answeredInformationRequest(fetchFirstParameter(commandLine)))
        return 0;
    m_exitStatusWanted = isExitStatusRequest(fetchSecondParameter(commandLine));
    if (isCheckRequest(fetchFirstParameter(commandLine)))
        return runSettingsCheck();
    bool windowWanted = true;
    {
        // The placement keys come from the same look at the file.
        const platform::ProfileReadRun readRun = m_settings.readRun();
        m_settings.readSettings(m_values);
        checkSettings();
        m_metricsFile = m_settings.read(settings::key::metricsFile);
        m_metricsFileWasCut = m_metricsFile.size() > settings::key::metricsFile.fieldWidth;
        // Fetching is pure; looking at the switch this early only lets a
        // scheduled run skip a window that it would never show.
        windowWanted = !isAutomaticSwitch(fetchFirstParameter(commandLine)) || ui::placementShowsWindow(m_settings);
    }
    if (const std::optional<std::string>& why = m_settings.unreadable()) {
        // Defaults in place of settings that are there but unknown: no pass
        // may delete by them, and no window may write them over the file.
        platform::printErrorLineAndLog("Varnel: cannot read " + platform::shownPath(m_settings.fileName()) + ": " + *why
                + "; no check pass is run and no setting is written",
            platform::LineKind::settingsUnreadable);
        m_outcome.settingsUnreadable = true;
        return exitCode();
    }
    if (windowWanted)
        openMainWindow();
    resetRunValues();
    if (!settings::numberInUseAccepted(m_values.numberInUse)) {
        m_outcome.refused = true;
        refuseNumberInUse();
        writeMetrics();
        return exitCode();
    }
    m_values.firstParameter = fetchFirstParameter(commandLine);
    runCheckPassWithRunLog();
    writeMetrics();
    if (isAutomaticSwitch(m_values.firstParameter))
        return exitCode();
    if (!m_window) {
        // Nothing is written back: without a window the user changed nothing.
        platform::printErrorLine(
            "Varnel: cannot open the main window: " + m_windowFailure, platform::LineKind::information);
        // A test run on a server shows what a run would delete.
        if (isTestSwitch(m_values.firstParameter))
            for (const std::string& line : m_block)
                platform::printOutputLine(line);
        return exitCode();
    }
    // From here on an end signal closes the window as Close does, so the
    // settings are written back; the exit routine is not cut off either.
    const platform::EndRequestWatch endRequests;
    m_windowContext.endRequestDescriptor = endRequests.descriptor();
    // The window may run the exit routine inside its own message handling,
    // where nothing thrown may pass: an error there ends it with its line.
    m_windowContext.finishNow = [this] {
        m_nobodyToTell = true;
        (void)exitCodeAfter([this] { exitRoutine(); });
    };
    m_window->runEventLoop();
    // Closed for the system: a message box would hold up the end.
    if (endRequests.requested())
        m_nobodyToTell = true;
    exitRoutine();
    return exitCode();
}

int Application::exitCode() const { return m_exitStatusWanted ? static_cast<int>(pass::exitStatusOf(m_outcome)) : 0; }

namespace {

std::string settingsProblemLine(const settings::SettingsProblem& problem)
{
    return "Varnel: " + platform::shownPath(settings::settingsFileName) + ": " + problem.text;
}

// Why the settings file could not be read: asked of the file again, only
// when its reads found nothing.
std::string unreadableSettingsLine()
{
    const auto bytes = platform::readTextFile(settings::settingsFileName, 1);
    return "Varnel: the settings could not be read: " + platform::shownPath(settings::settingsFileName) + ": "
        + (bytes ? std::string("it changed while it was read") : platform::errorText(bytes.error()));
}

std::vector<settings::SettingsProblem> problemsIn(
    const platform::Profile::Text& text, const settings::ProgramValues& values, settings::CheckScope scope)
{
    return settings::settingsProblems(
        text, values, [](std::string_view folder) { return platform::folderExists(folder); }, scope);
}

} // namespace

// Reads the settings as a run does and says every problem on standard
// output; nothing is deleted or written.
int Application::runSettingsCheck()
{
    const platform::ProfileReadRun readRun = m_settings.readRun();
    m_settings.readSettings(m_values);
    const std::optional<platform::Profile::Text> text = m_settings.text();
    if (!text) {
        platform::printOutputLine(unreadableSettingsLine());
        return static_cast<int>(pass::ExitStatus::settingsUnreadable);
    }
    const auto problems = problemsIn(*text, m_values, settings::CheckScope::everything);
    for (const auto& problem : problems)
        platform::printOutputLine(settingsProblemLine(problem));
    if (problems.empty())
        platform::printOutputLine("Varnel: " + platform::shownPath(settings::settingsFileName) + ": no problem found");
    return problems.empty() ? 0 : 1;
}

// The problems that change what a run deletes without a word (a misspelled
// key of a definition, a number that reads otherwise than written) are said
// at every start. Missing settings read as defaults, as they always have;
// only a run that reports its status says so, since then a wrong working
// folder must not pass for a run that did its job.
void Application::checkSettings()
{
    if (const std::optional<platform::Profile::Text> text = m_settings.text()) {
        for (const auto& problem : problemsIn(*text, m_values, settings::CheckScope::dangerousOnly))
            if (problem.weight == settings::SettingsProblem::Weight::dangerous)
                platform::printErrorLine(settingsProblemLine(problem), platform::LineKind::notHandled);
        return;
    }
    // A file that is there but unreadable gets its own line at the start.
    if (!m_exitStatusWanted || m_settings.unreadable())
        return;
    m_outcome.settingsUnreadable = true;
    platform::printErrorLine(unreadableSettingsLine(), platform::LineKind::settingsUnreadable);
}

// For a monitoring system: written after the pass, whole or not at all.
void Application::writeMetrics()
{
    std::string_view file = m_metricsFile;
    while (!file.empty() && file.back() == ' ')
        file.remove_suffix(1);
    if (file.empty())
        return;
    if (m_metricsFileWasCut) {
        platform::printErrorLine("Varnel: no metrics are written: Metrics of [Report] is longer than "
            + std::to_string(settings::key::metricsFile.fieldWidth) + " characters");
        return;
    }
    const bool refused = m_outcome.refused;
    const auto endedAt
        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    const std::string text = pass::metricsText({m_outcome, pass::exitStatusOf(m_outcome), endedAt.count(), m_values,
        refused ? 0 : settings::passBound(m_values.numberInUse)});
    if (const auto written = platform::replaceFileWith(file, text); !written)
        platform::printErrorLine("Varnel: the metrics could not be written to " + platform::shownPath(file) + ": "
            + platform::errorText(written.error()));
}

void Application::openMainWindow()
{
    auto module = ui::loadWindowModule();
    if (!module) {
        m_windowFailure = module.error().reason;
        return;
    }
    m_windowModule = std::move(*module);
    auto window = (*m_windowModule)->openMainWindow(m_windowContext);
    if (!window) {
        m_windowFailure = window.error().reason;
        return;
    }
    m_window = std::move(*window);
}

void Application::resetRunValues()
{
    m_values.probedPath.store("");
    for (auto& definition : m_values.definitions)
        definition.statusLetter = ' ';
    m_values.deletedCount = 0;
}

void Application::refuseNumberInUse()
{
    if (!m_windowModule) {
        // Without a module the refusal goes to standard error below, which
        // is all a start without a window can show.
        if (auto module = ui::loadWindowModule())
            m_windowModule = std::move(*module);
    }
    if (m_windowModule) {
        (*m_windowModule)->beep();
        if ((*m_windowModule)->showStopMessage(refusalCaption, refusalText))
            return;
    }
    platform::printErrorLine(refusalText, platform::LineKind::refusal);
}

void Application::runCheckPassWithRunLog()
{
    // A deletion is always followed by its report line and the block by its
    // closing separator: an end signal waits for that.
    const platform::HeldEndSignals held;
    pass::RunLog runLog(m_clock);
    runLog.open(m_values);
    const auto mode
        = isTestSwitch(m_values.firstParameter) ? pass::DeleteMode::measureOnly : pass::DeleteMode::deleteOversized;
    pass::CheckPass checkPass(m_values, m_settings, runLog, m_clock);
    checkPass.run(mode);
    runLog.close();
    const bool settingsUnreadable = m_outcome.settingsUnreadable;
    m_outcome = checkPass.outcome();
    m_outcome.settingsUnreadable = settingsUnreadable;
    m_outcome.noRunLog = runLog.blockLost();
    m_block = runLog.block();
}

void Application::exitRoutine()
{
    if (m_exitRoutineDone)
        return; // the window ran it already, as its session ended
    m_exitRoutineDone = true;
    (void)m_settings.takeWriteFailure();
    m_settings.writeSettingsBack(m_values);
    if (m_window) {
        m_window->savePlacement();
        tellUnsavedSettings();
        m_window->close();
    }
}

// Once for the whole Close: the window is still there to own the box.
void Application::tellUnsavedSettings()
{
    if (!m_settings.takeWriteFailure())
        return;
    const std::string text = ui::unsavedSettingsText(m_settings);
    if (!m_nobodyToTell && (*m_windowModule)->showStopMessage(ui::unsavedCaption, text))
        return;
    // Its first line, as a sentence of standard error's own.
    std::string line = text.substr(0, text.find('\n'));
    line.front() = 't';
    platform::printErrorLine("Varnel: " + line);
}

int exitCodeAfter(const std::function<void()>& body)
{
    return exitCodeAfter(
        [&] {
            body();
            return 0;
        },
        0);
}

int exitCodeAfter(const std::function<int()>& body, int whenThrown)
{
    try {
        return body();
    } catch (const std::exception& error) {
        platform::printErrorLine(
            std::string("Varnel: stopped by an unexpected error: ") + error.what(), platform::LineKind::stopped);
    } catch (...) {
        platform::printErrorLine("Varnel: stopped by an unexpected error", platform::LineKind::stopped);
    }
    return whenThrown;
}

int run(int argc, const char* const* argv)
{
    platform::prepareProcess();
    const std::string commandLine = platform::commandLine(argc, argv);
    const int whenThrown = isExitStatusRequest(fetchSecondParameter(commandLine))
        ? static_cast<int>(pass::ExitStatus::stoppedByError)
        : 0;
    return exitCodeAfter(
        [&] {
            platform::SystemProfile profile;
            platform::SystemClock clock;
            platform::SystemProgramStarter starter;
            Application application(profile, clock, starter);
            return application.run(commandLine);
        },
        whenThrown);
}

} // namespace varnel::app
