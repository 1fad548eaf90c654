/*
 * Keeps two fonts apart: widgets in general take the window's font, while message boxes and
 * tooltips take the desktop's. useWindowFont reads the desktop's font, replaces it, and passes it
 * to an event filter object that sets it for those two kinds straight away. Where the window
 * font's folder alone is configured, the first tooltip or message box makes the filter load the
 * desktop font's real file and set it again. The application object must exist beforehand, as its
 * fonts and event filters are used.
 */
#include "ui/qt/desktop_font.hpp"

#include "ui/qt/fontconfig_owned.hpp"

#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QMessageBox>
#include <QToolTip>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace varnel::ui::qt {

namespace {

// The file of the font that `config` draws `font` with, or empty.
QString fileOf(FcConfig* config, const QFont& font)
{
    const OwnedPattern pattern(FcPatternCreate());
    if (!pattern)
        return {};
    const QByteArray family = font.family().toUtf8();
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.constData()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(font.weight()));
    FcPatternAddInteger(pattern.get(), FC_SLANT, font.italic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // The configuration's rules go first and the defaults fill what is left, as FcFontMatch
    // expects of its pattern.
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const OwnedPattern match(FcFontMatch(config, pattern.get(), &result));
    FcChar8* file = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
        return {};
    // `file` points into `match`, so the text is copied before the match is released.
    return QString::fromLocal8Bit(reinterpret_cast<const char*>(file));
}

} // namespace

QFont desktopFontFromSystem(const QFont& desktop)
{
    // A configuration of its own: the one the toolkit draws with stays.
    const OwnedConfig system(FcInitLoadConfigAndFonts());
    if (!system)
        return desktop;
    const QString file = fileOf(system.get(), desktop);
    // An id of -1 has no families, so a missing file and a failed load both end in the check
    // below.
    const int id = file.isEmpty() ? -1 : QFontDatabase::addApplicationFont(file);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        return desktop;
    QFont font = desktop;
    // Only the family is replaced; size, weight and slant stay the desktop's.
    font.setFamilies({families.first()});
    return font;
}

DesktopFontForOthers::DesktopFontForOthers(const QFont& desktop, bool windowFontAlone) : m_desktop(desktop)
{
    give(desktop);
    if (windowFontAlone)
        qApp->installEventFilter(this);
}

bool DesktopFontForOthers::eventFilter(QObject* watched, QEvent* event)
{
    // Before the tooltip's label or the message box is laid out.
    const bool tooltip = event->type() == QEvent::ToolTip;
    const bool messageBox = event->type() == QEvent::Polish && qobject_cast<QMessageBox*>(watched);
    if (tooltip || messageBox) {
        // Removed before the fonts change, so the system's configuration is read once at most.
        qApp->removeEventFilter(this);
        give(desktopFontFromSystem(m_desktop));
    }
    return QObject::eventFilter(watched, event);
}

void DesktopFontForOthers::give(const QFont& font)
{
    QApplication::setFont(font, "QMessageBox");
    QToolTip::setFont(font);
}

std::unique_ptr<DesktopFontForOthers> useWindowFont(const QFont& window, bool windowFontAlone)
{
    // Read before the next line, which would otherwise make this the window's font.
    const QFont desktop = QApplication::font();
    QApplication::setFont(window);
    return std::make_unique<DesktopFontForOthers>(desktop, windowFontAlone);
}

} // namespace varnel::ui::qt
