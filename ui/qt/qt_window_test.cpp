// The real main window on Qt's offscreen platform, driven with key presses
// and mouse clicks as a user would, over real settings files.
#include "platform/end_request.hpp"
#include "platform/program_starter.hpp"
#include "platform/settings_file/profile.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/window_test_folder.hpp"
#include "ui/colours.hpp"
#include "ui/qt/qt_main_window.hpp"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace varnel;
namespace field = ui::field;
using ui::rowFields;
using ui::qt::QtMainWindow;

namespace {

// Everything one window works on, fresh for each test.
struct Fixture : test::WindowTestFolder {
    // A real starter, not a fake: Open INI, Open Log and Help launch whatever `xdg-open` is found
    // first on PATH, so tests steer the outcome through PATH alone.
    platform::SystemProgramStarter starter;
    // Tests change `values` after the window is built and expect it to show them, so the context
    // has to refer to the folder's values and not to a snapshot.
    ui::WindowContext context{values, settings, starter};
    int beeps = 0;
    // Declared last, so it is destroyed first, while the context, starter and values it works on
    // still exist.
    std::unique_ptr<QtMainWindow> window;
};

// Lets the window catch up with what a test has just done. It handles pending events but does not
// wait for time to pass; a result that needs time, such as a message box being answered, is
// awaited with `QTRY_`.
void settle()
{
    // Handling one event may post another, so a single round can stop halfway. The fixed count
    // keeps a repeating timer from holding the test here.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class QtWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void focusStartsOnOpenIniAndTabFollowsTheFieldNumbers();
    void tabOntoSaveSavesAndAClickWithoutLeavingDoesNot();
    void spaceOnSaveDoesNothing();
    void saveKeepsTheTrimSection();
    void aTypedPathIsCutAtAWholeCharacter();
    void steppingTheDefinitionSpinLoadsTheRow();
    void styleSpinDescribesEachStep();
    void typedStyleOutOfRangeIsRejectedBeforeSave();
    void typedSizeLimitThatDoesNotFitKeepsTheFocus();
    void saveWithoutDefinitionShowsTheReminder();
    void okStoresTheNumberInUse();
    void openLogOpensTheDefaultLog();
    void anOpenerThatCannotStartIsShownInAMessageBox_data();
    void anOpenerThatCannotStartIsShownInAMessageBox();
    void closingWhileTypingAPathSavesNothing();
    void typingKeepsItsTextWhenTheUserComesBack_data();
    void typingKeepsItsTextWhenTheUserComesBack();
    void tabFromEveryControlFollowsTheFieldNumbers_data();
    void tabFromEveryControlFollowsTheFieldNumbers();
    void spinsStepOneByTheArrowsOnly_data();
    void spinsStepOneByTheArrowsOnly();
    void deletedCountIsRightAlignedInItsPositions();
    void closeButtonEndsTheLoop();
    void endSignalClosesTheWindowAsCloseDoes();
    void layout_data();
    void layout();
    void paintedTextsLookAsLabels_data();
    void paintedTextsLookAsLabels();
    void refreshRepaintsWhatChanged();
    void picturesAndAttributes();
    void redTextReadsOnLightAndDarkPalettes_data();
    void redTextReadsOnLightAndDarkPalettes();
    void iconHasThePicturesOfTheIconFiles_data();
    void iconHasThePicturesOfTheIconFiles();

private:
    // The window as the user finds it: the top-level window with its title.
    QWidget& mainWidget() const;
    // The widget of a field, or nullptr for a label or display string, which is painted and has no
    // widget of its own.
    QWidget* control(int field) const;
    // A label or display string as painted: its rectangle in the window,
    // text, alignment and colours; nullopt for a field that is a widget.
    std::optional<ui::qt::PaintedText> paintedText(int field) const;
    // The painted text of a field. A field without one yields a marker holding its number, so that
    // a failed comparison names the field.
    QString shown(int field) const;
    void click(int field);
    void typeInto(int field, const QString& text);
    std::optional<std::string> recorded();
    std::string ini() const;

    // Holds the window as well, so resetting it ends everything that one test worked on.
    std::unique_ptr<Fixture> m_fixture;
    std::optional<test::TempDir> m_standInDir;
    // Three entries for each message box answered: its title, its text and its icon as a number,
    // in that order. Tests index them as 0, 1 and 2.
    QStringList m_messages;
    QTimer m_messageCloser;
};

void QtWindowTest::initTestCase()
{
    // A recording stand-in for xdg-open, first on PATH.
    m_standInDir.emplace();
    // The script notes its arguments in its working directory, where recorded() expects them in
    // the test's folder. It writes to a temporary name and then renames, so a reader that sees
    // `started` sees the complete text and never half of it.
    test::writeFile(*m_standInDir / "xdg-open",
        "#!/bin/sh\nprintf '%s' \"$*\" > \"$PWD/started.tmp\" && mv \"$PWD/started.tmp\" \"$PWD/started\"\n");
    // Without the execute permission the script could not be started as a program.
    std::filesystem::permissions(*m_standInDir / "xdg-open", std::filesystem::perms::owner_all);
    // Put in front of the old PATH, not in its place: the script itself still needs `mv` from
    // there.
    qputenv("PATH", QByteArray(m_standInDir->path().c_str()) + ":" + qgetenv("PATH"));
    // The message box answers by itself and tells what it showed.
    connect(&m_messageCloser, &QTimer::timeout, this, [this] {
        // A modal box runs an event loop of its own, and the timer fires in that loop too. That is
        // how the box gets answered while the code that opened it is still waiting for it.
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            m_messages << box->windowTitle() << box->text() << QString::number(box->icon());
            box->accept();
        }
    });
    m_messageCloser.start(10);
}

void QtWindowTest::cleanupTestCase() { m_standInDir.reset(); }

// Order matters here: the placement is restored while the window is still hidden, then start()
// shows it, and only an active window receives the focus and keys that the tests rely on.
void QtWindowTest::init()
{
    m_fixture = std::make_unique<Fixture>();
    // Beeps are counted, not sounded, so that a test can tell one rejection from none or from two.
    m_fixture->window = std::make_unique<QtMainWindow>(m_fixture->context, [this] { ++m_fixture->beeps; });
    m_fixture->window->restorePlacementAndIcon();
    m_fixture->window->start();
    QVERIFY(QTest::qWaitForWindowActive(&mainWidget()));
    settle();
    // The list outlives the fixture, so what an earlier test's boxes left in it must go before
    // this test looks at entry 0.
    m_messages.clear();
}

void QtWindowTest::cleanup()
{
    // Some tests end with the window already closed, so close() must bear being called a second
    // time. It comes before the reset so that closing still finds the values and settings alive.
    m_fixture->window->close();
    m_fixture.reset();
}

// Finds the window by its exact title, as other top-level widgets, such as a message box, may
// exist at the same time. With two main windows open, either could be returned.
QWidget& QtWindowTest::mainWidget() const
{
    const QString title = QString::fromUtf8(ui::windowTitle.data(), static_cast<qsizetype>(ui::windowTitle.size()));
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == title)
            return *widget;
    }
    // Ends the whole test run, which is why callers can use the returned reference without
    // checking it.
    qFatal("no window titled %s", qPrintable(title));
}

// Relies on the window naming each widget `field` plus its field number, for example `field7`. The
// search goes through all descendants, so a widget nested in another one is found as well.
QWidget* QtWindowTest::control(int field) const
{
    return mainWidget().findChild<QWidget*>(QStringLiteral("field%1").arg(field));
}

// Returns a copy with its rectangle in window coordinates, whichever widget paints the text, so
// callers can grab the window at that rectangle directly.
std::optional<ui::qt::PaintedText> QtWindowTest::paintedText(int field) const
{
    // The deleted box paints the texts that lie on it, the window the others.
    if (const ui::qt::PaintedText* text = static_cast<ui::qt::WindowWidget&>(mainWidget()).texts().find(field))
        return *text;
    auto* box = static_cast<ui::qt::RoundedBox*>(control(field::deletedBox));
    const ui::qt::PaintedText* text = box->texts().find(field);
    if (!text)
        return std::nullopt;
    // Copied before it is moved: find() points into the box's own list, and shifting the original
    // would move the text on the screen.
    ui::qt::PaintedText shown = *text;
    // The box stores places relative to itself. A text at (4, 3) in a box at (200, 50) lies at
    // (204, 53) in the window.
    shown.rect.translate(box->pos());
    return shown;
}

QString QtWindowTest::shown(int field) const
{
    const auto text = paintedText(field);
    return text ? text->text : QStringLiteral("<no painted text %1>").arg(field);
}

void QtWindowTest::click(int field)
{
    // Without a position the click lands in the middle of the widget. On a spin box that gives it
    // the focus without stepping it.
    QTest::mouseClick(control(field), Qt::LeftButton);
    settle();
}

// Replaces the content of an entry or spin box: Ctrl+A selects the old text, and the first key
// typed overwrites it. The focus stays in the field, so a test that wants the text judged must
// then leave it, by a click elsewhere or by Tab.
void QtWindowTest::typeInto(int field, const QString& text)
{
    click(field);
    QTest::keyClick(control(field), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(control(field), text);
}

std::optional<std::string> QtWindowTest::recorded()
{
    const auto path = m_fixture->dir / "started";
    // The opener is a separate process, so its report arrives some time after the click. At most
    // 500 waits of 10 ms are made, five seconds in all, and the loop ends as soon as the file is
    // there.
    for (int i = 0; i < 500 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!std::filesystem::exists(path))
        return std::nullopt;
    return test::readFile(path);
}

std::string QtWindowTest::ini() const { return m_fixture->ini(); }

void QtWindowTest::focusStartsOnOpenIniAndTabFollowsTheFieldNumbers()
{
    QCOMPARE(QApplication::focusWidget(), control(field::openIni));
    QList<QWidget*> order;
    // Nine steps for nine tab stops: starting on Open INI, the last Tab must bring the focus back
    // to Open INI, which proves that the order is a closed circle.
    for (int i = 0; i < 9; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settle();
        // Tabbing onto Save opens the reminder box here, because no definition is selected. The
        // focus is read only once the timer has answered the box and the focus is back in the
        // window.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::activeModalWidget() == nullptr);
        order << QApplication::focusWidget();
    }
    QList<QWidget*> expected;
    // The three spin boxes are absent on purpose: they take the focus by a click but are not tab
    // stops.
    for (const int field : {field::help, field::save, field::clear, field::openLog, field::close, field::ok,
             field::sizeLimitEntry, field::pathEntry, field::openIni})
        expected << control(field);
    QCOMPARE(order, expected);
    // Tabbing over Save with no definition selected performed Save.
    QCOMPARE(m_messages.value(0), QStringLiteral("Varnel Reminder"));
}

void QtWindowTest::tabOntoSaveSavesAndAClickWithoutLeavingDoesNot()
{
    // The test sets the value behind the window's back, so display() is needed for the window to
    // show it.
    m_fixture->values.editor.selectedDefinition = 3;
    m_fixture->window->display(field::window);
    typeInto(field::pathEntry, "C:\\logs\\app.log");
    typeInto(field::sizeLimitEntry, "5000");
    click(field::help); // Help, then Tab onto Save
    QTest::keyClick(control(field::help), Qt::Key_Tab);
    settle();
    // Only the name goes into the INI file. The size limit typed with it reaches the row on the
    // screen, as the next lines check, but not the file.
    QCOMPARE(ini(), std::string("[Files]\r\nF3=C:\\logs\\app.log\r\n"));
    QCOMPARE(shown(rowFields(3).name), QStringLiteral("C:\\logs\\app.log"));
    QCOMPARE(shown(rowFields(3).sizeLimit), QStringLiteral("5,000"));
    // With the file gone, a second save could not go unnoticed. Save acts when the focus arrives
    // on it, and it already has the focus, so the click below must leave the folder without an INI
    // file.
    std::filesystem::remove(m_fixture->dir / "VARNEL.INI");
    click(field::save);
    QCOMPARE(ini(), std::string());
    QCOMPARE(m_fixture->beeps, 0);
}

// Save rewrites one name; the Trim section beside it stays byte for byte.
void QtWindowTest::aTypedPathIsCutAtAWholeCharacter()
{
    // 98 characters in 101 bytes: the field of 100 bytes takes the whole
    // characters that fit, and Save writes a name that is still UTF-8.
    m_fixture->values.editor.selectedDefinition = 3;
    m_fixture->window->display(field::window);
    typeInto(field::pathEntry, QString(95, QLatin1Char('a')));
    // Each event carries the accented letter as its text, which is what the entry inserts; it
    // takes two bytes in UTF-8.
    for (int i = 0; i < 3; ++i)
        QTest::sendKeyEvent(
            QTest::Click, control(field::pathEntry), Qt::Key_Eacute, QString::fromUtf8("\xC3\xA9"), Qt::NoModifier);
    click(field::save);
    // 95 letters and two accented ones make 99 bytes. The third would end at byte 101, so it is
    // dropped whole; a cut at exactly 100 bytes would leave the first half of a character at the
    // end of the name.
    QCOMPARE(ini(), "[Files]\r\nF3=" + std::string(95, 'a') + "\xC3\xA9\xC3\xA9\r\n");
    QCOMPARE(shown(rowFields(3).name), QString(95, QLatin1Char('a')) + QString::fromUtf8("\xC3\xA9\xC3\xA9"));
}

void QtWindowTest::saveKeepsTheTrimSection()
{
    const std::string trim = "[Trim]\r\nT3=1000\r\n; kept as written\r\n";
    test::writeFile(m_fixture->dir / "VARNEL.INI", "[Files]\r\nF3=old.log\r\n" + trim);
    m_fixture->values.editor.selectedDefinition = 3;
    m_fixture->window->display(0);
    typeInto(field::pathEntry, "C:\\logs\\app.log");
    click(field::help); // Help, then Tab onto Save
    QTest::keyClick(control(field::help), Qt::Key_Tab);
    settle();
    // The whole file is compared, so the test also notices a changed line ending, a lost comment
    // line or a `T3` rewritten from the size limit, not just a wrong name.
    QCOMPARE(ini(), "[Files]\r\nF3=C:\\logs\\app.log\r\n" + trim);
}

void QtWindowTest::spaceOnSaveDoesNothing()
{
    m_fixture->values.editor.selectedDefinition = 2;
    // The focus arriving on Save writes the file once. Definition 2 is selected, so no reminder
    // gets in the way.
    click(field::save);
    std::filesystem::remove(m_fixture->dir / "VARNEL.INI");
    // Space normally presses a focused push button. Here it must not save, so the file removed
    // above must not come back.
    QTest::keyClick(control(field::save), Qt::Key_Space);
    settle();
    QCOMPARE(ini(), std::string());
}

void QtWindowTest::steppingTheDefinitionSpinLoadsTheRow()
{
    auto& values = m_fixture->values;
    values.definition(1).sizeLimit = 500;
    values.definition(1).name.store("C:\\logs\\app.log");
    values.definition(2).style = 2;
    values.definition(2).name.store("C:\\logs\\ex20240101.log"); // as the pass left it
    values.definition(2).sizeLimit = 0;
    // A marker: loading any row would overwrite it, so finding it again after the Down key proves
    // that nothing was loaded.
    typeInto(field::pathEntry, "kept");
    click(field::selectedDefinitionSpin);
    QTest::keyClick(control(field::selectedDefinitionSpin), Qt::Key_Down); // at 0: nothing changes, nothing loads
    settle();
    QCOMPARE(static_cast<QLineEdit*>(control(field::pathEntry))->text(), QStringLiteral("kept"));
    QTest::keyClick(control(field::selectedDefinitionSpin), Qt::Key_Up);
    settle();
    QCOMPARE(static_cast<QLineEdit*>(control(field::sizeLimitEntry))->text(), QStringLiteral("500"));
    QCOMPARE(static_cast<QLineEdit*>(control(field::pathEntry))->text(), QStringLiteral("C:\\logs\\app.log"));
    QTest::keyClick(control(field::selectedDefinitionSpin), Qt::Key_Up);
    settle();
    QCOMPARE(static_cast<QLineEdit*>(control(field::sizeLimitEntry))->text(), QStringLiteral("0"));
    QCOMPARE(static_cast<QLineEdit*>(control(field::pathEntry))->text(), QStringLiteral("C:\\logs\\ex20240101.log"));
    // From 2 through 1 to 0. There is no row 0, so arriving there empties the path and sets the
    // size limit to 0, unlike the Down key at 0 above, which leaves the entries alone.
    QTest::keyClick(control(field::selectedDefinitionSpin), Qt::Key_Down);
    QTest::keyClick(control(field::selectedDefinitionSpin), Qt::Key_Down);
    settle();
    QCOMPARE(static_cast<QLineEdit*>(control(field::pathEntry))->text(), QString());
    QCOMPARE(values.editor.sizeLimit, 0);
}

void QtWindowTest::styleSpinDescribesEachStep()
{
    // Starting from style 0, the fourth Up finds the spin at its upper end, 3, and must leave the
    // description as it is. Three steps down then lead back to `normal`.
    const std::pair<Qt::Key, const char*> steps[] = {
        {Qt::Key_Up, "AAAAMMDD-1"},
        {Qt::Key_Up, "AAAAMMDD-2"},
        {Qt::Key_Up, "AAAAMMDD-3"},
        {Qt::Key_Up, "AAAAMMDD-3"},
        {Qt::Key_Down, "AAAAMMDD-2"},
        {Qt::Key_Down, "AAAAMMDD-1"},
        {Qt::Key_Down, "normal"},
    };
    click(field::styleSpin);
    for (const auto& [key, text] : steps) {
        QTest::keyClick(control(field::styleSpin), key);
        settle();
        QCOMPARE(shown(field::styleDescription), QString::fromLatin1(text));
    }
    // A typed and accepted style changes the style, not the description.
    typeInto(field::styleSpin, "2");
    // Leaving the spin is what accepts the typed 2. The description still reads `normal` from the
    // last step down to 0, since only stepping rewrites it.
    click(field::openIni);
    QCOMPARE(m_fixture->values.editor.style, 2);
    QCOMPARE(shown(field::styleDescription), QStringLiteral("normal"));
}

void QtWindowTest::typedStyleOutOfRangeIsRejectedBeforeSave()
{
    m_fixture->values.editor.selectedDefinition = 1;
    m_fixture->values.editor.style = 1;
    m_fixture->window->display(field::window);
    // Styles run from 0 to 3, so 7 is refused when the click on Save tries to take the focus away.
    typeInto(field::styleSpin, "7");
    click(field::save);
    QCOMPARE(m_fixture->beeps, 1);
    QCOMPARE(static_cast<QSpinBox*>(control(field::styleSpin))->text(), QStringLiteral("1"));
    QCOMPARE(m_fixture->values.editor.style, 1);
    // After a rejected style the focus goes on to the tab stop that follows the spin, Open Log,
    // and not to Save. As Save acts on receiving the focus, nothing is written.
    QCOMPARE(QApplication::focusWidget(), control(field::openLog));
    QCOMPARE(ini(), std::string());
}

void QtWindowTest::typedSizeLimitThatDoesNotFitKeepsTheFocus()
{
    m_fixture->values.editor.selectedDefinition = 1;
    m_fixture->values.editor.sizeLimit = 1234;
    m_fixture->window->display(field::window);
    // Not a number because of the letter; the click on Save makes the entry judge it.
    typeInto(field::sizeLimitEntry, "12x");
    click(field::save);
    QCOMPARE(m_fixture->beeps, 1);
    // The old value comes back as it is displayed, with its thousands separator: 1234 reads
    // `1,234`.
    QCOMPARE(static_cast<QLineEdit*>(control(field::sizeLimitEntry))->text(), QStringLiteral("1,234"));
    // Unlike a spin box, a rejected entry keeps the focus. Save never receives it and so saves
    // nothing.
    QCOMPARE(QApplication::focusWidget(), control(field::sizeLimitEntry));
    QCOMPARE(ini(), std::string());
}

void QtWindowTest::saveWithoutDefinitionShowsTheReminder()
{
    click(field::save);
    // Exactly three entries mean exactly one message box. The wait covers the time until the timer
    // has answered it.
    QTRY_COMPARE(m_messages.size(), 3);
    QCOMPARE(m_messages[0], QStringLiteral("Varnel Reminder"));
    QCOMPARE(m_messages[1], QStringLiteral("You cannot save File Definition #0.\nChoose a value between 1 and 15."));
    QCOMPARE(m_messages[2], QString::number(QMessageBox::NoIcon));
    QCOMPARE(m_fixture->beeps, 1);
    QCOMPARE(ini(), std::string());
    QCOMPARE(QApplication::focusWidget(), control(field::save)); // the focus came back
}

void QtWindowTest::okStoresTheNumberInUse()
{
    m_fixture->values.numberInUse.store("2.7");
    m_fixture->window->display(field::window);
    // The display has room for two characters, so `2.7` is shown cut to `2.`.
    QCOMPARE(shown(field::numberInUse), QStringLiteral("2."));
    click(field::newValueSpin);
    // Twelve steps up from 0 give 12. Had the 9 typed afterwards been taken, the number stored by
    // ok would differ.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(control(field::newValueSpin), Qt::Key_Up);
    QTest::keyClicks(control(field::newValueSpin), "9"); // read-only: typing changes nothing
    click(field::ok);
    QCOMPARE(shown(field::numberInUse), QStringLiteral("12"));
    QCOMPARE(m_fixture->values.numberInUse.str(), std::string("12"));
    // The ok button changes the number in use in memory only; the INI file is not written.
    QCOMPARE(ini(), std::string());
}

void QtWindowTest::openLogOpensTheDefaultLog()
{
    // A run log kept elsewhere must make no difference: the button opens the default log of the
    // current folder, and this path would show up in the record if it were used.
    m_fixture->values.runLogPath.store("/tmp/elsewhere.log");
    click(field::openLog);
    QCOMPARE(recorded(), std::optional<std::string>("./VARNEL.LOG"));
}

void QtWindowTest::anOpenerThatCannotStartIsShownInAMessageBox_data()
{
    QTest::addColumn<QString>("standIn"); // empty: no opener on PATH
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("Open INI, the opener fails at once") << "#!/bin/sh\nexit 4\n"
                                                        << field::openIni << "VARNEL.INI"
                                                        << "xdg-open ended at once with exit status 4";
    QTest::newRow("Help, no opener installed") << "" << field::help << "readme.txt"
                                               << "xdg-open was not found (it comes with the package xdg-utils)";
}

void QtWindowTest::anOpenerThatCannotStartIsShownInAMessageBox()
{
    QFETCH(QString, standIn);
    QFETCH(int, button);
    QFETCH(QString, file);
    QFETCH(QString, reason);
    test::TempDir bin;
    // For the row with an empty script the folder stays empty, so the search for the opener finds
    // nothing at all.
    if (!standIn.isEmpty()) {
        test::writeFile(bin / "xdg-open", standIn.toStdString());
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray(bin.path().c_str()));
    click(button);
    QTRY_VERIFY(m_messages.size() >= 2);
    // Put back before the comparisons below, because a failing QCOMPARE returns from the function
    // at once and later tests need the recording opener.
    qputenv("PATH", oldPath);
    QCOMPARE(m_messages.value(0), QStringLiteral("Varnel"));
    // The message must name the file with its full path in the test's folder, not just the bare
    // name the button stands for.
    const QString path = QString::fromStdString((m_fixture->dir / file.toStdString()).string());
    QCOMPARE(m_messages.value(1), QStringLiteral("Cannot open %1: %2.").arg(path, reason));
}

void QtWindowTest::closingWhileTypingAPathSavesNothing()
{
    m_fixture->values.editor.selectedDefinition = 1;
    typeInto(field::pathEntry, "C:\\typed");
    mainWidget().close(); // as Alt+F4 or the title bar
    settle();
    QVERIFY(m_fixture->window->closed());
    // Closing takes the typed text into the editor's value, although the entry was never left. The
    // checks below show that it stops there: neither the INI file nor row 1 receives it.
    QCOMPARE(m_fixture->values.editor.path.str(), std::string("C:\\typed"));
    QCOMPARE(ini(), std::string());
    QVERIFY(m_fixture->values.definition(1).name.isBlank());
}

void QtWindowTest::typingKeepsItsTextWhenTheUserComesBack_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("typed");
    QTest::newRow("path entry") << field::pathEntry << QStringLiteral("C:\\typed\\name.log");
    QTest::newRow("size-limit entry") << field::sizeLimitEntry << QStringLiteral("4096");
    QTest::newRow("style spin") << field::styleSpin << QStringLiteral("2");
}

void QtWindowTest::typingKeepsItsTextWhenTheUserComesBack()
{
    QFETCH(int, field);
    QFETCH(QString, typed);
    auto& values = m_fixture->values;
    values.editor.selectedDefinition = 3;
    m_fixture->window->display(field::window);
    typeInto(field, typed);
    // The user switches to another program (a window of its own) and back,
    // without leaving the field; meanwhile another value changed.
    QWidget other;
    other.setWindowTitle(QStringLiteral("another program"));
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // The other window belongs to this same process, so the application as a whole never becomes
    // inactive. The signals that a real switch between programs would cause are therefore raised
    // by hand.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    // Something for the refresh to show. Without a changed value elsewhere, a window that did not
    // refresh at all would pass the test too.
    values.editor.number = 7;
    QWidget& window = mainWidget();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    emit qApp->applicationStateChanged(Qt::ApplicationActive); // Event::gainFocus
    settle();
    QCOMPARE(static_cast<QSpinBox*>(control(field::newValueSpin))->text(), QStringLiteral("7")); // the refresh ran
    const QString shownNow = field == field::styleSpin ? static_cast<QSpinBox*>(control(field))->text()
                                                       : static_cast<QLineEdit*>(control(field))->text();
    QCOMPARE(shownNow, typed);
    // The keyboard focus must also be where the window believes it is, as the click on Save below
    // counts as leaving this very field.
    QVERIFY(m_fixture->window->holdsFocus(field));
    click(field::save); // Save takes what was typed
    QCOMPARE(m_fixture->beeps, 0);
    const auto& saved = values.definition(3);
    // Each row checks its own field where it ends up: the path in the INI file, the size limit and
    // the style only in definition 3.
    if (field == field::pathEntry)
        QCOMPARE(ini(), std::string("[Files]\r\nF3=C:\\typed\\name.log\r\n"));
    else if (field == field::sizeLimitEntry)
        QCOMPARE(saved.sizeLimit, 4096);
    else
        QCOMPARE(saved.style, 2);
}

void QtWindowTest::tabFromEveryControlFollowsTheFieldNumbers_data()
{
    // `forward` is where Tab leads from `field`, `backward` where Shift+Tab does. A spin box is no
    // stop itself but has a place in the order: from the style spin Tab goes to Open Log and
    // Shift+Tab to Clear.
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("forward");
    QTest::addColumn<int>("backward");
    // Spin boxes are reached by a click, the others by a click or the keyboard.
    QTest::newRow("Open INI") << field::openIni << field::help << field::pathEntry;
    QTest::newRow("selected-definition spin") << field::selectedDefinitionSpin << field::save << field::help;
    QTest::newRow("Save") << field::save << field::clear << field::help;
    QTest::newRow("style spin") << field::styleSpin << field::openLog << field::clear;
    QTest::newRow("Close") << field::close << field::ok << field::openLog;
    QTest::newRow("new-value spin") << field::newValueSpin << field::ok << field::close;
    QTest::newRow("ok") << field::ok << field::sizeLimitEntry << field::close;
    QTest::newRow("size-limit entry") << field::sizeLimitEntry << field::pathEntry << field::ok;
    QTest::newRow("path entry") << field::pathEntry << field::openIni << field::sizeLimitEntry;
}

void QtWindowTest::tabFromEveryControlFollowsTheFieldNumbers()
{
    QFETCH(int, field);
    QFETCH(int, forward);
    QFETCH(int, backward);
    m_fixture->values.editor.selectedDefinition = 1; // Save and Clear need no message
    const auto reach = [&] {
        if (field == field::close)
            control(field::close)->setFocus(Qt::TabFocusReason); // a click would close the window
        else
            click(field);
        // A failure returns only from the lambda, not from the test, but Qt Test still records the
        // test as failed.
        QCOMPARE(m_fixture->window->holdsFocus(field), true);
    };
    reach();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    QCOMPARE(QApplication::focusWidget(), control(forward));
    // The first Tab moved the focus away, so the control has to be reached anew before going
    // backward.
    reach();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    settle();
    QCOMPARE(QApplication::focusWidget(), control(backward));
}

void QtWindowTest::spinsStepOneByTheArrowsOnly_data()
{
    QTest::addColumn<int>("field");
    QTest::newRow("selected-definition spin") << field::selectedDefinitionSpin;
    QTest::newRow("style spin") << field::styleSpin;
    QTest::newRow("new-value spin") << field::newValueSpin;
}

void QtWindowTest::spinsStepOneByTheArrowsOnly()
{
    QFETCH(int, field);
    const ui::ControlDesign& design = *ui::findControl(field);
    auto* spin = static_cast<QSpinBox*>(control(field));
    click(field);
    QTest::keyClick(spin, Qt::Key_Up);
    settle();
    // Reads the program value behind the spin, not its text; both are compared below, so a spin
    // that changed only one of them is caught.
    QCOMPARE(ui::boundNumber(m_fixture->values, design), 1);
    // A plain QSpinBox moves ten steps on these keys. Here they must change neither value nor
    // text.
    for (const Qt::Key key : {Qt::Key_PageUp, Qt::Key_PageDown}) {
        QTest::keyClick(spin, key);
        settle();
        QCOMPARE(ui::boundNumber(m_fixture->values, design), 1);
        QCOMPARE(spin->text(), QStringLiteral("1"));
    }
    // One notch of a common mouse wheel up, then one down. The event is sent straight to the spin,
    // which has the focus and would by default step by one.
    for (const int delta : {120, -120}) {
        QWheelEvent wheel(QPointF(spin->rect().center()), QPointF(spin->mapToGlobal(spin->rect().center())), QPoint(),
            QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(spin, &wheel);
        settle();
        QCOMPARE(ui::boundNumber(m_fixture->values, design), 1);
        QCOMPARE(spin->text(), QStringLiteral("1"));
    }
    // Shows that the spin still answers the arrows after all the ignored input, and that it was
    // really at 1.
    QTest::keyClick(spin, Qt::Key_Down);
    settle();
    QCOMPARE(ui::boundNumber(m_fixture->values, design), 0);
}

void QtWindowTest::deletedCountIsRightAlignedInItsPositions()
{
    // The columns where the red digits begin and end, on the real window.
    const auto inkColumns = [this](int count) {
        m_fixture->values.deletedCount = count;
        m_fixture->window->refreshDisplayStrings();
        settle();
        const QRect rect = paintedText(field::deletedCount)->rect;
        const QImage image = mainWidget().grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qGreen(image.pixel(x, y)) < 200) {
                    // Columns are visited from left to right, so the first hit is kept and the
                    // last one is overwritten until the end.
                    first = first < 0 ? x : first;
                    last = x;
                }
        return std::make_pair(rect.x() + first, rect.x() + last);
    };
    const auto zero = inkColumns(0);
    const auto one = inkColumns(1);
    const auto fifteen = inkColumns(15);
    QVERIFY(zero.first >= 0);
    // Right alignment means that the last inked column stays put whatever the count, while 15 has
    // to begin further left than 1.
    QCOMPARE(one.second, zero.second);
    QCOMPARE(fifteen.second, zero.second);
    QVERIFY(fifteen.first < one.first);
    const QFontMetrics metrics(mainWidget().font());
    // The field is as wide as three digits, its number of positions, even when one digit is shown.
    QCOMPARE(paintedText(field::deletedCount)->rect.width(), metrics.horizontalAdvance(QStringLiteral("000")));
}

void QtWindowTest::closeButtonEndsTheLoop()
{
    // A timer of zero fires only once events are being handled, so the click happens inside the
    // loop started on the next line.
    QTimer::singleShot(0, this, [this] { click(field::close); });
    m_fixture->window->runEventLoop(); // returns once the close is handled
    QVERIFY(m_fixture->window->closed());
}

void QtWindowTest::endSignalClosesTheWindowAsCloseDoes()
{
    const platform::EndRequestWatch endRequests;
    // The window was built in init(), before this descriptor existed. It must be in the context
    // before the loop starts, for the signal to reach the window.
    m_fixture->context.endRequestDescriptor = endRequests.descriptor();
    QVERIFY(endRequests.descriptor() >= 0);
    // A real SIGTERM to this process: it ends neither the test nor the loop
    // at once, but closes the window.
    QTimer::singleShot(0, this, [] { ::kill(::getpid(), SIGTERM); });
    m_fixture->window->runEventLoop();
    QVERIFY(m_fixture->window->closed());
    // The watch ends with this function, but the window lives on until cleanup(), so the context
    // must not keep a descriptor that is no longer valid.
    m_fixture->context.endRequestDescriptor = -1;
}

void QtWindowTest::layout_data()
{
    QTest::addColumn<int>("field");
    for (const auto& design : ui::mainWindowDesign())
        QTest::newRow(QStringLiteral("field%1").arg(design.field).toLatin1()) << design.field;
}

void QtWindowTest::layout()
{
    QFETCH(int, field);
    const ui::ControlDesign& design = *ui::findControl(field);
    const ui::DialogUnits units = ui::qt::dialogUnitsOf(ui::qt::windowFont());
    // Labels and display strings are painted by the window (or by the box
    // they lie on) and never take the focus; every other control is a widget.
    const auto painted = paintedText(field);
    const QWidget* widget = control(field);
    const bool isText = design.kind == ui::ControlKind::label || design.kind == ui::ControlKind::displayString;
    // Every control is exactly one of the two: painted text without a widget, or widget without a
    // painted text.
    QCOMPARE(painted.has_value(), isText);
    QCOMPARE(widget != nullptr, !isText);
    const QRect geometry = painted ? painted->rect : widget->geometry();
    QCOMPARE(geometry.topLeft(), QPoint(units.toPixelsX(design.x), units.toPixelsY(design.y)));
    const QFontMetrics metrics(mainWidget().font());
    QSize expected(units.toPixelsX(design.width), units.toPixelsY(design.height));
    // A design width of 0 means that the size follows the text. A right-aligned number gets the
    // width of its picture in zeros, so three positions measure as `000`. Other texts get the
    // larger of advance and ink; right() names the last inked column, so ink up to column 41 needs
    // 42 pixels.
    if (design.width == 0 && ui::textAlignment(design) == ui::Alignment::right)
        expected = QSize(metrics.horizontalAdvance(QString(design.pictureWidth, QLatin1Char('0'))), metrics.height());
    else if (design.width == 0)
        expected
            = QSize(std::max(metrics.horizontalAdvance(painted->text), metrics.boundingRect(painted->text).right() + 1),
                metrics.height());
    QCOMPARE(geometry.size(), expected);
    // A label shows all of its text: its advance and every glyph's ink, at
    // the metrics of the font it is drawn in.
    if (design.kind == ui::ControlKind::label) {
        const QRect ink = metrics.boundingRect(painted->text);
        QVERIFY2(metrics.horizontalAdvance(painted->text) <= geometry.width(), qPrintable(painted->text));
        QVERIFY2(ink.left() >= 0 && ink.right() < geometry.width(), qPrintable(painted->text));
        QVERIFY2(metrics.height() <= geometry.height(), qPrintable(painted->text));
    }
    // Buttons and entries are the only tab stops; a spin box must not have Tab in its focus
    // policy.
    if (widget)
        QCOMPARE(widget->focusPolicy() & Qt::TabFocus,
            (design.kind == ui::ControlKind::button || design.kind == ui::ControlKind::entry) ? Qt::TabFocus
                                                                                              : Qt::NoFocus);
}

void QtWindowTest::paintedTextsLookAsLabels_data()
{
    QTest::addColumn<int>("field");
    for (const auto& design : ui::mainWindowDesign())
        if (design.kind == ui::ControlKind::label || design.kind == ui::ControlKind::displayString)
            QTest::newRow(QStringLiteral("field%1").arg(design.field).toLatin1()) << design.field;
}

void QtWindowTest::paintedTextsLookAsLabels()
{
    QFETCH(int, field);
    // Full columns: names wider than theirs, the widest numbers, every colour.
    auto& values = m_fixture->values;
    for (int n = 1; n <= 15; ++n) {
        // Wide letters filling the whole name make it as long as it can get, so cutting at the
        // column's edge and overlaps with neighbours are part of the comparison.
        values.definition(n).name.store(std::string(100, 'W'));
        values.definition(n).currentSize = 1234567890;
        values.definition(n).sizeLimit = -987654321;
        values.definition(n).statusLetter = 'D';
    }
    values.deletedCount = 15;
    values.numberInUse.store("15");
    values.editor.styleDescription.store("AAAAMMDD-3");
    m_fixture->window->refreshDisplayStrings();
    settle();
    QWidget& window = mainWidget();
    const auto painted = paintedText(field);
    QVERIFY(painted);
    // The label widgets that the texts stand for, created in field order
    // with the window's font and colours: the window must show the very
    // same pixels where this text lies (neighbours that reach into it too).
    QWidget reference;
    reference.setFont(window.font());
    reference.setPalette(window.palette());
    reference.resize(window.size());
    // All texts are rebuilt, not just the one under test, because a neighbour may reach into its
    // rectangle. Creating them in design order stacks them as the window paints them.
    for (const auto& design : ui::mainWindowDesign()) {
        const auto text = paintedText(design.field);
        if (!text)
            continue;
        auto* label = new QLabel(&reference);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(
            (ui::textAlignment(design) == ui::Alignment::right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        QPalette palette = label->palette();
        // Red depends on what lies behind it, so it is worked out from white or from the window's
        // face, as the text has it.
        if (design.colour == ui::Colour::red) {
            const QColor background
                = design.whiteBackground ? QColor(Qt::white) : window.palette().color(QPalette::Window);
            const ui::Rgb red = ui::readableRed({background.red(), background.green(), background.blue()});
            palette.setColor(QPalette::WindowText, QColor(red.red, red.green, red.blue));
        }
        if (design.whiteBackground) {
            palette.setColor(QPalette::Window, Qt::white);
            // A label fills its background only when told to; the others let the window's face
            // show through.
            label->setAutoFillBackground(true);
        }
        label->setPalette(palette);
        label->setText(text->text);
        label->setGeometry(text->rect);
    }
    // Both are brought to one pixel format first, so that only the visible colours are compared.
    QCOMPARE(window.grab(painted->rect).toImage().convertToFormat(QImage::Format_RGB32),
        reference.grab(painted->rect).toImage().convertToFormat(QImage::Format_RGB32));
}

void QtWindowTest::redTextReadsOnLightAndDarkPalettes_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("pureRed"); // a light palette keeps the window's pure red
    QTest::newRow("light") << QPalette(QColor(239, 239, 239), QColor(239, 239, 239)) << true;
    QTest::newRow("dark") << QPalette(QColor(53, 53, 53), QColor(53, 53, 53)) << false;
    QTest::newRow("darker") << QPalette(QColor(30, 30, 30), QColor(30, 30, 30)) << false;
}

// The red texts as drawn: on the desktop's light or dark palette, the
// strongest pixel of each (a stem's middle, fully covered) against the
// background around it reads at ease.
void QtWindowTest::redTextReadsOnLightAndDarkPalettes()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, pureRed);
    const QPalette before = QApplication::palette();
    QApplication::setPalette(palette);
    // Taken before the second window exists. Both carry the same title, and this pointer is what
    // tells them apart in the search below.
    QWidget* const fixtureWindow = &mainWidget();
    auto fixture = std::make_unique<Fixture>();
    fixture->values.editor.styleDescription.store("AAAAMMDD-1");
    fixture->values.deletedCount = 888;
    // Built after the palette has been changed, so it chooses its reds for that palette from the
    // start, as on a desktop that is already dark.
    auto window = std::make_unique<QtMainWindow>(fixture->context, [] {});
    window->restorePlacementAndIcon();
    window->start();
    QWidget* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->windowTitle() == QStringLiteral("Varnel  v.1.2") && top != fixtureWindow)
            shown = top;
    }
    QVERIFY(shown);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    settle();
    const QImage image = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const ui::DialogUnits units = ui::qt::dialogUnitsOf(ui::qt::windowFont());
    const int lineHeight = QFontMetrics(ui::qt::windowFont()).height();
    const auto rgb = [](QRgb pixel) { return ui::Rgb{qRed(pixel), qGreen(pixel), qBlue(pixel)}; };
    // A glyph's edges are blended into the background, so the colour drawn
    // is that of the strongest pixel over all the red texts on the same
    // background (the stems of "1", "l" and "F" are fully covered).
    struct Strongest {
        double contrast = 1;
        ui::Rgb pixel;
    };
    std::map<bool, Strongest> strongest; // by white background
    for (const ui::ControlDesign& design : ui::mainWindowDesign()) {
        if (design.colour != ui::Colour::red || design.kind == ui::ControlKind::box)
            continue;
        // Up to the results panel's edge, for the row numbers left of it.
        const int right = units.toPixelsX(design.x < 13 ? 13 : design.x + 12) - 1;
        const QRect area(QPoint(units.toPixelsX(design.x), units.toPixelsY(design.y)),
            QPoint(right, units.toPixelsY(design.y) + lineHeight - 1));
        // The corner pixel stands for the background, which holds as long as no glyph reaches into
        // the corner of its area.
        const ui::Rgb background = rgb(image.pixel(area.topLeft()));
        double own = 1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const ui::Rgb pixel = rgb(image.pixel(x, y));
                const double contrast = ui::contrastRatio(pixel, background);
                own = std::max(own, contrast);
                // A missing entry is created with contrast 1, the ratio of a colour to itself, so
                // the first pixel that differs from the background replaces it.
                if (contrast > strongest[design.whiteBackground].contrast)
                    strongest[design.whiteBackground] = {contrast, pixel};
            }
        }
        QVERIFY2(own > 2, QByteArray::number(design.field).constData()); // drawn at all
    }
    // The design must have red texts on both backgrounds; otherwise one of the two cases would go
    // unchecked without notice.
    QCOMPARE(strongest.size(), std::size_t(2));
    for (const auto& [onWhite, drawn] : strongest) {
        const QByteArray where = QByteArray(onWhite ? "on white" : "on the face") + ": contrast "
            + QByteArray::number(drawn.contrast) + ", colour " + QByteArray::number(drawn.pixel.red) + " "
            + QByteArray::number(drawn.pixel.green) + " " + QByteArray::number(drawn.pixel.blue);
        if (pureRed || onWhite)
            QVERIFY2(drawn.pixel.red >= 250 && drawn.pixel.green <= 10, where.constData()); // pure red, blended
        else
            QVERIFY2(drawn.contrast >= ui::readableContrast, where.constData());
        // Equal green and blue keep the hue a true red: it may be lightened for a dark face but
        // not shifted towards orange or pink.
        QVERIFY2(drawn.pixel.red > drawn.pixel.green && drawn.pixel.green == drawn.pixel.blue, where.constData());
    }
    window->close();
    QApplication::setPalette(before);
}

void QtWindowTest::refreshRepaintsWhatChanged()
{
    // What the window system has been given (the backing store) must equal
    // the window drawn afresh: every changed text repainted where it was
    // and where it is, on the window and on the deleted box.
    auto& values = m_fixture->values;
    values.definition(1).name.store("C:\\a\\much\\longer\\name.log");
    values.definition(1).statusLetter = 'D';
    values.definition(2).currentSize = 1234567;
    values.deletedCount = 12;
    m_fixture->window->refreshDisplayStrings();
    settle();
    // The second round makes the texts shorter and narrower. Pixels of the long name or of the
    // count 12 that were not repainted would remain and show up in the comparison.
    values.definition(1).name.store("C:\\short");
    values.definition(1).statusLetter = 'N';
    values.deletedCount = 3;
    m_fixture->window->refreshDisplayStrings();
    settle();
    QWidget& window = mainWidget();
    // The screen grab reads what has already been painted, whereas window.grab() draws everything
    // anew. Any difference is a place that the refresh forgot.
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(window.winId()).toImage();
    QCOMPARE(
        shown.convertToFormat(QImage::Format_RGB32), window.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

void QtWindowTest::picturesAndAttributes()
{
    auto& window = mainWidget();
    m_fixture->values.definition(2).currentSize = 1234567;
    m_fixture->values.deletedCount = 0;
    m_fixture->window->refreshDisplayStrings();
    QCOMPARE(shown(rowFields(2).currentSize), QStringLiteral("1,234,567"));
    QVERIFY(paintedText(rowFields(2).currentSize)->alignment & Qt::AlignRight);
    QCOMPARE(shown(field::deletedCount), QStringLiteral("0"));
    const QColor face = window.palette().color(QPalette::Window);
    const ui::Rgb red = ui::readableRed({face.red(), face.green(), face.blue()});
    // The expected red is computed from the actual face colour, so the check holds for whatever
    // palette the test runs with.
    QCOMPARE(
        paintedText(rowFields(1).rowNumber)->palette.color(QPalette::WindowText), QColor(red.red, red.green, red.blue));
    QCOMPARE(window.windowTitle(), QStringLiteral("Varnel  v.1.2"));
    QCOMPARE(QFontInfo(window.font()).family(), QStringLiteral("Liberation Sans"));
    const ui::DialogUnits units = ui::qt::dialogUnitsOf(ui::qt::windowFont());
    QCOMPARE(window.size(), QSize(units.toPixelsX(415), units.toPixelsY(224)));
    // Equal limits mean that the user cannot resize the window.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!window.windowIcon().isNull());
    QCOMPARE(control(field::openIni)->toolTip(), QStringLiteral("Open INIfile in current directory with Notepad"));
    qInfo("dialog base units %d x %d", units.averageCharWidth(), units.charHeight());
    // Close is the default button while a control that does not take Enter
    // for itself has the focus: Enter in an entry closes the window.
    click(field::pathEntry);
    QVERIFY(static_cast<QPushButton*>(control(field::close))->isDefault());
    QTest::keyClick(control(field::pathEntry), Qt::Key_Return);
    settle();
    QVERIFY(m_fixture->window->closed());
}

void QtWindowTest::iconHasThePicturesOfTheIconFiles_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        QTest::newRow(QByteArray::number(size)) << size;
}

void QtWindowTest::iconHasThePicturesOfTheIconFiles()
{
    QFETCH(int, size);
    const QIcon icon = mainWidget().windowIcon();
    // The count is checked in every row, so a picture added to or missing from the icon fails even
    // where the size at hand is present.
    QCOMPARE(icon.availableSizes().size(), 7);
    QVERIFY(icon.availableSizes().contains(QSize(size, size)));
    // The build must define `VARNEL_ICON_DIR` as a string literal, as it is joined with the file
    // name at compile time.
    const QImage file(QStringLiteral(VARNEL_ICON_DIR "/varnel-%1.png").arg(size));
    QVERIFY(!file.isNull());
    // Both through a pixmap, as the window system gets them.
    QCOMPARE(icon.pixmap(QSize(size, size)).toImage(), QPixmap::fromImage(file).toImage());
}

// Supplies main() with a QApplication. The moc output is included after it because a class with
// `Q_OBJECT` declared in a .cpp file has no header for its meta-object code to refer to.
QTEST_MAIN(QtWindowTest)
#include "qt_window_test.moc"
