#include "app/application.hpp"

#include "app/first_parameter.hpp"
#include "pass/check_pass.hpp"
#include "pass/run_log.hpp"
#include "platform/command_line.hpp"
#include "platform/console.hpp"
#include "platform/end_request.hpp"
#include "platform/process.hpp"
#include "ui/placement.hpp"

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
    if (parameter == "--version") {
        platform::printOutputLine(versionText);
        return true;
    }
    return false;
}

} // namespace

Application::Application(platform::Profile& profile, const platform::Clock& clock, platform::ProgramStarter& starter)
    : m_settings(profile), m_clock(clock), m_windowContext{m_values, m_settings, starter}
{
}

Application::~Application()
{
    // The window's code lives in the module: the window goes first.
    m_window.reset();
    m_windowModule.reset();
}

void Application::run(std::string_view commandLine)
{
    if (answeredInformationRequest(fetchFirstParameter(commandLine)))
        return;
    bool windowWanted = true;
    {
        // The placement keys come from the same look at the file.
        const platform::ProfileReadRun readRun = m_settings.readRun();
        m_settings.readSettings(m_values);
        // Fetching is pure; looking at the switch this early only lets a
        // scheduled run skip a window that it would never show.
        windowWanted = !isAutomaticSwitch(fetchFirstParameter(commandLine)) || ui::placementShowsWindow(m_settings);
    }
    if (const std::optional<std::string>& why = m_settings.unreadable()) {
        // Defaults in place of settings that are there but unknown: no pass
        // may delete by them, and no window may write them over the file.
        platform::printErrorLineAndLog("Varnel: cannot read " + m_settings.fileName() + ": " + *why
            + "; no check pass is run and no setting is written");
        return;
    }
    if (windowWanted)
        openMainWindow();
    resetRunValues();
    if (!settings::numberInUseAccepted(m_values.numberInUse)) {
        refuseNumberInUse();
        return;
    }
    m_values.firstParameter = fetchFirstParameter(commandLine);
    runCheckPassWithRunLog();
    if (isAutomaticSwitch(m_values.firstParameter))
        return;
    if (!m_window) {
        // Nothing is written back: without a window the user changed nothing.
        platform::printErrorLine("Varnel: cannot open the main window: " + m_windowFailure);
        return;
    }
    // From here on an end signal closes the window as Close does, so the
    // settings are written back; the exit routine is not cut off either.
    const platform::EndRequestWatch endRequests;
    m_windowContext.endRequestDescriptor = endRequests.descriptor();
    // The window may run the exit routine inside its own message handling,
    // where nothing thrown may pass: an error there ends it with its line.
    m_windowContext.finishNow = [this] { (void)exitCodeAfter([this] { exitRoutine(); }); };
    m_window->runEventLoop();
    exitRoutine();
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
    platform::printErrorLine(refusalText);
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
    pass::CheckPass(m_values, m_settings, runLog, m_clock).run(mode);
    runLog.close();
}

void Application::exitRoutine()
{
    if (m_exitRoutineDone)
        return; // the window ran it already, as its session ended
    m_exitRoutineDone = true;
    m_settings.writeSettingsBack(m_values);
    if (m_window) {
        m_window->savePlacement();
        m_window->close();
    }
}

int exitCodeAfter(const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& error) {
        platform::printErrorLine(std::string("Varnel: stopped by an unexpected error: ") + error.what());
    } catch (...) {
        platform::printErrorLine("Varnel: stopped by an unexpected error");
    }
    return 0;
}

int run(int argc, const char* const* argv)
{
    platform::prepareProcess();
    return exitCodeAfter([&] {
        platform::SystemProfile profile;
        platform::SystemClock clock;
        platform::SystemProgramStarter starter;
        Application application(profile, clock, starter);
        application.run(platform::commandLine(argc, argv));
    });
}

} // namespace varnel::app
