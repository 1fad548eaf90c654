// Tooltips and message boxes in the desktop's font, in a start whose font
// configuration lists the window font's folder alone (a process of its own:
// that configuration stays the process's).
#include "ui/qt/desktop_font.hpp"
#include "ui/qt/font_warmup.hpp"
#include "ui/qt/qt_main_window.hpp"

#include <QApplication>
#include <QFontInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <memory>

namespace varnel::ui::qt {
namespace {

// The family that the system's whole configuration draws `family` with.
QString systemFamilyOf(const QString& family)
{
    FcConfig* config = FcInitLoadConfigAndFonts();
    // The temporary byte array lives until the end of this statement, long enough for the parse.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.toUtf8().constData()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* name = nullptr;
    QString found;
    // `name` belongs to `match`, so it is copied before the match is destroyed.
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch)
        found = QString::fromUtf8(reinterpret_cast<const char*>(name));
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return found;
}

// The tooltip's label, once shown.
QLabel* shownTooltip()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The label's class is private to Qt, so it is recognised by its class name; it derives
        // from QLabel, which makes the cast valid.
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return static_cast<QLabel*>(widget);
    }
    return nullptr;
}

TEST(DesktopFontTest, TooltipsAndMessageBoxesAreDrawnInTheDesktopsFont)
{
    // Built before the application, because the toolkit's font database takes the configuration
    // that is current when it starts.
    const FontConfigurationWarmup warmup({"Varnel", "C:\\logs\\app.log"});
    ASSERT_TRUE(warmup.windowFontAlone()) << "the window font's folder is not there";
    int argc = 1;
    char name[] = "desktop_font_test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    // Taken before useWindowFont replaces the application's font.
    const QFont desktop = QApplication::font();
    const QString expected = systemFamilyOf(desktop.family());
    // With both families equal, the checks below could not tell one font from the other.
    if (expected == QStringLiteral("Liberation Sans"))
        GTEST_SKIP() << "the desktop's font here is the window's (fonts-dejavu-core is missing)";
    // Without the system's configuration every family is the window's font.
    ASSERT_EQ(QFontInfo(desktop).family().toStdString(), "Liberation Sans");

    // Held to the end of the test: the event filter goes with this object, and being declared
    // after the application it is destroyed first.
    const auto others = useWindowFont(windowFont(), warmup.windowFontAlone()); // as the window module does
    QPushButton button(QStringLiteral("Help"));
    button.setToolTip(QStringLiteral("Readme with Notepad"));
    button.show();
    QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), button.mapToGlobal(QPoint(5, 5)));
    // Sent synchronously: the application's filter sees the event before the button does, so the
    // tooltip is already up, in the new font, when the call returns.
    QApplication::sendEvent(&button, &hover);
    const QLabel* tooltip = shownTooltip();
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(tooltip->text(), QStringLiteral("Readme with Notepad"));
    EXPECT_EQ(QFontInfo(tooltip->font()).family().toStdString(), expected.toStdString());
    EXPECT_DOUBLE_EQ(QFontInfo(tooltip->font()).pointSizeF(), QFontInfo(desktop).pointSizeF());

    QString boxFamily;
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Varnel Reminder"), QStringLiteral("text"), QMessageBox::Ok);
    // exec() blocks, so the label is examined from inside its event loop, once the box has been
    // shown; accept() then ends the loop. The tooltip has already used up the filter, so this
    // checks that one loading serves both kinds.
    QTimer::singleShot(0, &box, [&] {
        const auto* text = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        // A label that is not found yields a text that matches no expected family, so the check
        // after exec() fails instead of a null pointer being read.
        boxFamily = text ? QFontInfo(text->font()).family() : QStringLiteral("no text");
        box.accept();
    });
    box.exec();
    EXPECT_EQ(boxFamily.toStdString(), expected.toStdString());
    EXPECT_EQ(QFontInfo(button.font()).family().toStdString(), "Liberation Sans") << "the window's stays";
}

} // namespace
} // namespace varnel::ui::qt
