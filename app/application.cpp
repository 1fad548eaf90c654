#include "app/application.hpp"

#include "app/first_parameter.hpp"
#include "pass/check_pass.hpp"
#include "pass/run_log.hpp"
#include "platform/command_line.hpp"
#include "platform/console.hpp"
#include "platform/end_request.hpp"
#include "platform/process.hpp"
#include "ui/placement.hpp"
#include "ui/window_behaviour.hpp"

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
    m_windowContext.finishNow = [this] {
        m_nobodyToTell = true;
        (void)exitCodeAfter([this] { exitRoutine(); });
    };
    m_window->runEventLoop();
    // Closed for the system: a message box would hold up the end.
    if (endRequests.requested())
        m_nobodyToTell = true;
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
