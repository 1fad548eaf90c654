#include "ui/qt/qt_window_module.hpp"

#include "ui/qt/display_probe.hpp"
#include "ui/qt/font_warmup.hpp"
#include "ui/qt/qt_main_window.hpp"

#include <QDir>
#include <QLibraryInfo>
#include <QMessageBox>

#include <string>
#include <vector>

namespace varnel::ui::qt {

namespace {

// QApplication keeps references to its argument count and vector.
int argumentCount = 1;
char programName[] = "varnel";
char platformSwitch[] = "-platform";
char xcbName[] = "xcb";
char* arguments[] = {programName, platformSwitch, xcbName, nullptr};

// What the window is going to show beyond its own English texts and the
// digits of its numbers: the texts that the settings gave it.
std::vector<std::string> textsFromSettings(const settings::ProgramValues& values)
{
    std::vector<std::string> texts{values.numberInUse.str(), values.editor.path.str()};
    for (const settings::FileDefinition& definition : values.definitions)
        texts.push_back(definition.name.str());
    return texts;
}

bool waylandPluginInstalled()
{
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty();
}

} // namespace

QtWindowModule::~QtWindowModule() = default;

platform::Result<QApplication*, platform::Failure> QtWindowModule::startToolkit(const std::vector<std::string>& texts)
{
    if (m_tried) {
        if (!m_application)
            return platform::Failure{m_failure};
        return m_application.get();
    }
    m_tried = true;
    const DisplayChoice choice = chooseDisplay();
    using Kind = DisplayChoice::Kind;
    if (choice.kind == Kind::none)
        m_failure = choice.failure;
    else if (choice.kind == Kind::wayland && !waylandPluginInstalled())
        m_failure = "no X display, and Qt's Wayland platform plugin is not installed";
    if (!m_failure.empty())
        return platform::Failure{m_failure};
    // On the command line rather than in the environment, so that the
    // programs started from the window choose their own platform.
    argumentCount = choice.kind == Kind::x11 ? 3 : 1;
    const FontConfigurationWarmup warmup(texts); // ready before any text is measured
    m_application = std::make_unique<QApplication>(argumentCount, arguments);
    m_desktopFont = useWindowFont(windowFont(), warmup.windowFontAlone());
    return m_application.get();
}

platform::Result<std::unique_ptr<MainWindow>, platform::Failure> QtWindowModule::openMainWindow(WindowContext& context)
{
    if (const auto toolkit = startToolkit(textsFromSettings(context.values)); !toolkit)
        return toolkit.error();
    auto window = std::make_unique<QtMainWindow>(context, [] { QApplication::beep(); });
    window->restorePlacementAndIcon();
    return std::unique_ptr<MainWindow>(std::move(window));
}

void QtWindowModule::beep()
{
    // Without a toolkit there is nothing to beep with; the caller's message
    // says what happened.
    if (startToolkit())
        QApplication::beep();
}

bool QtWindowModule::showStopMessage(std::string_view caption, std::string_view text)
{
    if (!startToolkit())
        return false;
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())),
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), QMessageBox::Ok);
    box.exec();
    return true;
}

} // namespace varnel::ui::qt
