/*
 * Drives the window's behaviour through a real event queue and event loop, with a fake window and
 * a recording program starter in place of the platform. A test sets up the program values, puts an
 * event in the queue by raising it or by moving the fake's focus, and then lets the loop dispatch.
 * Results are read from the values, from the calls the fakes recorded and from the text of the
 * settings file. Save reaches that file at once, while other changes wait for the write-back, so
 * several tests compare the file before and after it. The two tab-order tests call the
 * field-number functions directly and need no events.
 */
#include "ui/window_behaviour.hpp"

#include "tests/support/fake_window_platform.hpp"
#include "tests/support/window_test_folder.hpp"

#include <gtest/gtest.h>

namespace varnel::ui {
namespace {

using test::FakeWindowPlatform;
using test::RecordingStarter;

// The members are declared in dependency order, because each is built from references to earlier
// ones: the queue first, the loop last. No installed readme is passed, so Help in this fixture
// falls back to the readme.txt command.
class WindowBehaviourTest : public ::testing::Test, public test::WindowTestFolder {
protected:
    // Dispatches until the queue is empty, so events that a handler posts while it runs are
    // handled before this returns. After a closeWindow the fixture's loop stays closed and later
    // sends do nothing.
    void send(Event event, int fieldNumber)
    {
        loop.raise({event, fieldNumber});
        loop.dispatchPending();
    }

    EventQueue queue;
    FakeWindowPlatform window{queue};
    RecordingStarter starter;
    WindowBehaviour behaviour{values, settings, starter, window, queue};
    WindowEventLoop loop{behaviour, queue, window};
};

// One event on one control and what must come of it: the command lines started, in order (empty
// for none), and whether the loop has ended afterwards.
struct CommandRow {
    const char* name;
    Event event;
    int field;
    std::vector<std::string> started;
    bool closes;
};

// Checks that each control reacts to its own kind of event. The Notepad buttons and Close act on
// accepted, while Save and Clear act on selected, so an accepted event on those two must leave no
// trace.
TEST_F(WindowBehaviourTest, FieldCommandTable)
{
    const std::vector<CommandRow> rows = {
        {"Open INI", Event::accepted, field::openIni, {"notepad.exe .\\VARNEL.INI"}, false},
        {"Help", Event::accepted, field::help, {"notepad.exe .\\readme.txt"}, false},
        {"Open Log", Event::accepted, field::openLog, {"notepad.exe .\\VARNEL.LOG"}, false},
        {"Open INI selected only", Event::selected, field::openIni, {}, false},
        {"Save accepted does nothing", Event::accepted, field::save, {}, false},
        {"Clear accepted does nothing", Event::accepted, field::clear, {}, false},
        {"Close posts the close", Event::accepted, field::close, {}, true},
        {"close from the title bar", Event::closeWindow, field::window, {}, true},
    };
    // Every row gets its own queue, window and loop, because a loop that has handled closeWindow
    // never opens again and would swallow the events of the rows after it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EventQueue rowQueue;
        FakeWindowPlatform rowWindow(rowQueue);
        // Without the focus the loop would drop the selected event before the behaviour saw it,
        // and the "selected only" row would pass without testing anything.
        rowWindow.focused = row.field; // a selected control holds the focus
        RecordingStarter rowStarter;
        WindowBehaviour rowBehaviour(values, settings, rowStarter, rowWindow, rowQueue);
        WindowEventLoop rowLoop(rowBehaviour, rowQueue, rowWindow);
        rowLoop.raise({row.event, row.field});
        rowLoop.dispatchPending();
        EXPECT_EQ(rowStarter.started, row.started);
        // For the Close button this takes two events in one dispatch: the accepted event posts
        // closeWindow, and the loop then takes that from the same queue.
        EXPECT_EQ(rowLoop.closed(), row.closes);
        // A Notepad command redraws the whole window after starting it.
        EXPECT_EQ(rowWindow.displayed == std::vector<int>{field::window}, !row.started.empty());
        EXPECT_EQ(rowWindow.beeps, 0);
        EXPECT_EQ(ini(), "");
    }
}

TEST_F(WindowBehaviourTest, OpenLogNamesTheDefaultLogWhateverTheSettingsSay)
{
    // A log path that differs from the default, so a command line built from the settings would
    // show up in the comparison.
    values.runLogPath.store("/var/log/other.log");
    send(Event::accepted, field::openLog);
    EXPECT_EQ(starter.started, std::vector<std::string>{"notepad.exe .\\VARNEL.LOG"});
}

// Help opens the current folder's readme.txt; where there is none, the
// installed one; where neither is, the current folder's name all the same,
// so the failure names the file the user looks for.
TEST_F(WindowBehaviourTest, HelpOpensTheInstalledReadmeWhereTheCurrentFolderHasNone)
{
    struct Row {
        const char* name;
        bool localReadme;
        std::string installed;
        std::string started;
    };
    // The test creates no file of this name. Only the local readme.txt is checked for existence;
    // the installed path goes into the command line as it was given.
    const std::string installed = (dir / "installed-readme.txt").string();
    const std::vector<Row> rows = {
        {"readme here", true, installed, "notepad.exe .\\readme.txt"},
        {"none here", false, installed, "notepad.exe " + installed},
        {"none anywhere", false, "", "notepad.exe .\\readme.txt"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Takes away the file the first row wrote, so that the later rows start without a local
        // readme. Removing a file that is not there is no error.
        std::filesystem::remove(dir / "readme.txt");
        if (row.localReadme)
            test::writeFile(dir / "readme.txt", "help");
        EventQueue rowQueue;
        FakeWindowPlatform rowWindow(rowQueue);
        RecordingStarter rowStarter;
        WindowBehaviour rowBehaviour(values, settings, rowStarter, rowWindow, rowQueue, row.installed);
        WindowEventLoop rowLoop(rowBehaviour, rowQueue, rowWindow);
        rowLoop.raise({Event::accepted, field::help});
        rowLoop.dispatchPending();
        EXPECT_EQ(rowStarter.started, std::vector<std::string>{row.started});
    }
}

TEST_F(WindowBehaviourTest, AButtonWhoseProgramCannotStartSaysSoWithTheFilesPath)
{
    // The fake reports the same failure for every button, so the expected text names the failure's
    // target and not the file in the button's own command line.
    for (const int button : {field::openIni, field::help, field::openLog}) {
        SCOPED_TRACE(button);
        window.messages.clear();
        starter.failure = platform::StartFailure{"/srv/app/VARNEL.INI", "xdg-open was not found"};
        send(Event::accepted, button);
        EXPECT_EQ(window.messages,
            (std::vector<std::string>{
                std::string(startFailureCaption), "Cannot open /srv/app/VARNEL.INI: xdg-open was not found."}));
        // The window is redrawn as after any Notepad button.
        EXPECT_EQ(window.displayed.back(), field::window);
    }
    // With the failure gone the same button must stay silent, which shows that the message depends
    // on the starter's result.
    starter.failure.reset();
    window.messages.clear();
    send(Event::accepted, field::openLog);
    EXPECT_TRUE(window.messages.empty());
}

TEST_F(WindowBehaviourTest, FirstOpenOrGainFocusInitialisesAndOpenWindowFocusesOpenIni)
{
    EXPECT_TRUE(window.displayed.empty());
    send(Event::openWindow, field::window);
    EXPECT_EQ(window.focused, field::openIni);
    EXPECT_EQ(window.displayed, std::vector<int>{field::window});
    // The focus is already on Open INI here, so this second open adds no selection event; the
    // count of five below relies on that.
    send(Event::openWindow, field::window); // refreshes only once
    EXPECT_EQ(window.displayed.size(), 1u);
    send(Event::gainFocus, field::window); // refreshes every time
    send(Event::gainFocus, field::window);
    EXPECT_EQ(window.displayed.size(), 3u);
    // Display strings after every handled event, the Selected of Open INI too.
    EXPECT_EQ(window.refreshes, 5);
}

TEST_F(WindowBehaviourTest, AGainFocusBeforeTheFirstOpenAlsoInitialises)
{
    // Gaining the focus refreshes and marks the window as initialised, so the open that follows
    // skips its refresh but still moves the focus.
    send(Event::gainFocus, field::window);
    EXPECT_EQ(window.displayed, std::vector<int>{field::window});
    send(Event::openWindow, field::window); // no second refresh
    EXPECT_EQ(window.displayed, std::vector<int>{field::window});
    EXPECT_EQ(window.focused, field::openIni);
}

// No definition is selected, so save returns after the reminder and before it touches a definition
// or the file. The bar in the reminder text becomes the line break expected here.
TEST_F(WindowBehaviourTest, SaveWithoutDefinitionBeepsAndRemindsOnly)
{
    values.editor.path.store("C:\\x.log");
    values.editor.sizeLimit = 7;
    // Moving the focus leaves a selected event in the queue, and Save acts on it once the loop
    // dispatches; no accepted event is needed.
    window.userFocus(field::save);
    loop.dispatchPending();
    EXPECT_EQ(window.beeps, 1);
    EXPECT_EQ(window.messages,
        (std::vector<std::string>{
            "Varnel Reminder", "You cannot save File Definition #0.\nChoose a value between 1 and 15."}));
    EXPECT_EQ(ini(), "");
    EXPECT_EQ(values.editor.path, "C:\\x.log");
    for (int n = 1; n <= 15; ++n)
        EXPECT_TRUE(values.definition(n).name.isBlank());
}

TEST_F(WindowBehaviourTest, SaveOfNormalDefinitionWritesNameAtOnceAndTheRestAtExit)
{
    values.definition(3).style = 0;
    // Resets the whole editor, its style included, because Save copies the editor's style into the
    // definition and the Y3=0 below comes from there.
    values.editor = {};
    values.editor.selectedDefinition = 3;
    values.editor.path.store("C:\\logs\\app.log");
    values.editor.sizeLimit = 5000;
    window.userFocus(field::save);
    loop.dispatchPending();
    EXPECT_EQ(values.definition(3).name, "C:\\logs\\app.log");
    EXPECT_EQ(values.definition(3).sizeLimit, 5000);
    // Comparing the whole file shows that Save writes the path alone. The size limit and style are
    // so far changed only in memory and reach the file with the write-back.
    EXPECT_EQ(ini(), "[Files]\r\nF3=C:\\logs\\app.log\r\n");
    settings.writeSettingsBack(values);
    EXPECT_NE(ini().find("S3=5000\r\nY3=0\r\n"), std::string::npos);
}

// A Save the file refuses is told once per Save, naming the file and why;
// a Save that is written says nothing.
TEST_F(WindowBehaviourTest, SaveThatCannotBeWrittenIsToldOncePerSave)
{
    const std::string settingsText = "[Files]\r\nF3=old.log\r\n";
    test::writeFile(dir / "VARNEL.INI", settingsText);
    values.editor.selectedDefinition = 3;
    values.editor.path.store("new.log");
    window.userFocus(field::save);
    loop.dispatchPending();
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(ini(), "[Files]\r\nF3=new.log\r\n");

    // Puts the old contents back before the write permission is taken away, so that any change
    // made by a refused Save would be visible.
    test::writeFile(dir / "VARNEL.INI", settingsText);
    std::filesystem::permissions(dir / "VARNEL.INI",
        std::filesystem::perms::owner_write | std::filesystem::perms::group_write
            | std::filesystem::perms::others_write,
        std::filesystem::perm_options::remove);
    // Two rounds, because a failure is taken once it has been told: the second Save has to report
    // its own, and neither may report twice.
    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE(save);
        window.messages.clear();
        values.editor.path.store("other" + std::to_string(save) + ".log");
        // Save still holds the focus from the Save before, so the focus goes to the path entry
        // first and its return counts as a new selection.
        window.userFocus(field::pathEntry);
        loop.dispatchPending();
        values.editor.path.store("other" + std::to_string(save) + ".log");
        window.userFocus(field::save);
        loop.dispatchPending();
        // The fake records caption and text as separate entries, so two entries are one message
        // box.
        ASSERT_EQ(window.messages.size(), 2u);
        EXPECT_EQ(window.messages[0], "Varnel");
        // The colon appears only when the system gave a reason, so this also checks that the
        // reason is not empty.
        EXPECT_TRUE(window.messages[1].starts_with("The settings file .\\VARNEL.INI could not be written: "))
            << window.messages[1];
        EXPECT_NE(window.messages[1].find("VARNEL.INI "), std::string::npos) << "says why: " << window.messages[1];
        EXPECT_TRUE(window.messages[1].ends_with(".\nChanges made in the window are not saved.")) << window.messages[1];
        EXPECT_EQ(ini(), settingsText);
    }
    std::filesystem::permissions(
        dir / "VARNEL.INI", std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
}

// Save must look at the definition's old style before overwriting it with the editor's. Here the
// old style 2 sends the path to the base name although the editor's style is 0; with the two steps
// swapped, the path would replace the probed name.
TEST_F(WindowBehaviourTest, SaveOfDatedDefinitionKeepsTheProbedNameShown)
{
    auto& definition = values.definition(2);
    definition.style = 2;
    definition.name.store("C:\\logs\\ex20240101.log");
    definition.baseName.store("C:\\logs\\ex");
    values.editor.selectedDefinition = 2;
    values.editor.path.store("C:\\logs\\new");
    values.editor.sizeLimit = 10;
    values.editor.style = 0;
    window.userFocus(field::save);
    loop.dispatchPending();
    EXPECT_EQ(definition.name, "C:\\logs\\ex20240101.log");
    EXPECT_EQ(definition.baseName, "C:\\logs\\new");
    EXPECT_EQ(definition.sizeLimit, 10);
    EXPECT_EQ(definition.style, 0); // the editor's style 0 makes it normal at exit
    EXPECT_EQ(ini(), "[Files]\r\nF2=C:\\logs\\new\r\n");
}

TEST_F(WindowBehaviourTest, SaveGivesThePathToTheBaseNameForDatedAndNegativeStyles)
{
    // A style the definition has before the Save, and whether the path then goes to the base name
    // (true) or to the name (false).
    struct Row {
        const char* name;
        std::int64_t style;
        bool toBaseName;
    };
    // The rows stand on both sides of each limit: 0 and 4 enclose the dated styles 1 to 3, and -1
    // takes the base name although it is not dated.
    const Row rows[] = {
        {"normal", 0, false},
        {"first dated", 1, true},
        {"last dated", 3, true},
        {"above the dated ones", 4, false},
        {"negative", -1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto& definition = values.definition(5);
        // Has to be set again for each row, because the Save of the row before left the editor's
        // style 0 in this definition.
        definition.style = row.style;
        definition.name.store("old name");
        definition.baseName.store("old base");
        values.editor.selectedDefinition = 5;
        values.editor.path.store("new path");
        values.editor.style = 0;
        // Takes the focus off Save directly, without an event, so that the next line is a real
        // change of focus in every row.
        window.focused = 0;
        window.userFocus(field::save);
        loop.dispatchPending();
        EXPECT_EQ(definition.name, row.toBaseName ? "old name" : "new path");
        EXPECT_EQ(definition.baseName, row.toBaseName ? "new path" : "old base");
        // The file gets the path whichever field took it in memory.
        EXPECT_EQ(ini(), "[Files]\r\nF5=new path\r\n");
    }
}

// Clear resets the style in two places, the editor and the selected definition, but leaves the
// selection itself alone.
TEST_F(WindowBehaviourTest, ClearEmptiesTheEditorAndMakesTheDefinitionNormal)
{
    values.definition(4).style = 3;
    values.editor.selectedDefinition = 4;
    values.editor.path.store("x");
    values.editor.sizeLimit = 9;
    values.editor.style = 2;
    window.userFocus(field::clear);
    loop.dispatchPending();
    EXPECT_TRUE(values.editor.path.isBlank());
    EXPECT_EQ(values.editor.sizeLimit, 0);
    EXPECT_EQ(values.editor.style, 0);
    EXPECT_EQ(values.editor.styleDescription, "normal");
    EXPECT_EQ(values.editor.selectedDefinition, 4);
    EXPECT_EQ(values.definition(4).style, 0);
    // The order is part of the check: the style spin is drawn while the description is still
    // blank, and "normal" is stored and drawn after it.
    EXPECT_EQ(window.displayed,
        (std::vector<int>{field::styleSpin, field::styleDescription, field::pathEntry, field::sizeLimitEntry}));
    // The definition's new style stays in memory; Clear writes nothing to the file.
    EXPECT_EQ(ini(), "");
}

TEST_F(WindowBehaviourTest, ClearWithoutDefinitionChangesNoDefinition)
{
    // A style other than 0 in every row, so that a reset of any one of them would be noticed.
    for (int n = 1; n <= 15; ++n)
        values.definition(n).style = 1;
    window.userFocus(field::clear);
    loop.dispatchPending();
    for (int n = 1; n <= 15; ++n)
        EXPECT_EQ(values.definition(n).style, 1);
}

TEST_F(WindowBehaviourTest, SteppingTheDefinitionSpinLoadsTheRow)
{
    values.definition(1).sizeLimit = 500;
    values.definition(1).name.store("C:\\logs\\app.log");
    values.editor.selectedDefinition = 1;
    values.editor.style = 2;
    // Changing the selected number alone loads nothing; the row is copied into the editor when the
    // spin's event is handled.
    send(Event::newSelection, field::selectedDefinitionSpin);
    EXPECT_EQ(values.editor.sizeLimit, 500);
    EXPECT_EQ(values.editor.path, "C:\\logs\\app.log");
    EXPECT_EQ(values.editor.style, 2); // the style is not loaded
    EXPECT_EQ(window.displayed, (std::vector<int>{field::sizeLimitEntry, field::pathEntry}));
    // Zero lies outside 1 to 15, so the entries are emptied instead of keeping the values of row
    // 1.
    values.editor.selectedDefinition = 0;
    send(Event::newSelection, field::selectedDefinitionSpin);
    EXPECT_EQ(values.editor.sizeLimit, 0);
    EXPECT_TRUE(values.editor.path.isBlank());
}

TEST_F(WindowBehaviourTest, StyleDescriptions)
{
    // A dated text loses its last letter to the ten-character field: style 1 gives "AAAAMMDD-1D",
    // kept as "AAAAMMDD-1". Values on either side of 1 to 3 read "normal".
    const std::vector<std::pair<int, std::string>> rows
        = {{1, "AAAAMMDD-1"}, {2, "AAAAMMDD-2"}, {3, "AAAAMMDD-3"}, {0, "normal"}, {-1, "normal"}, {7, "normal"}};
    for (const auto& [style, text] : rows) {
        SCOPED_TRACE(style);
        values.editor.style = style;
        send(Event::newSelection, field::styleSpin);
        EXPECT_EQ(values.editor.styleDescription.str(), text);
    }
}

TEST_F(WindowBehaviourTest, OkChangesTheNumberInUseAtOnceAndTheFileAtExit)
{
    values.numberInUse.store("2.7");
    values.editor.number = 12;
    send(Event::accepted, field::ok);
    EXPECT_EQ(values.numberInUse, "12");
    EXPECT_EQ(ini(), "");
    settings.writeSettingsBack(values);
    // A reverse search from position 0 can match only at the very start, so this asks whether the
    // file begins with the section.
    EXPECT_EQ(ini().rfind("[Number]\r\nNumber=12\r\n", 0), 0u);
}

TEST_F(WindowBehaviourTest, OkReplacesANumberInUseThatWasLeftAsItStood)
{
    // Read from a file whose Number was longer than its field.
    values.numberInUse.store("1" + std::string(25, '0'));
    // OK has to clear this mark as well as store the new number, so that the write-back puts the 3
    // in the file.
    values.numberInUseWasCut = true;
    values.editor.number = 3;
    send(Event::accepted, field::ok);
    settings.writeSettingsBack(values);
    EXPECT_EQ(ini().rfind("[Number]\r\nNumber=3\r\n", 0), 0u) << ini();
}

// Handling the rejection moves the focus back to the entry, and the loop then drops the waiting
// selection because Save no longer holds the focus. The order of the two events matters: with the
// selection first, Save would run and show its reminder, since no definition is selected.
TEST_F(WindowBehaviourTest, RejectedEntryKeepsTheFocusAndTheSaveItInterruptedDoesNotRun)
{
    // The user typed into the size-limit entry and clicked Save: the platform
    // raised the rejection of the entry, then the selection of Save.
    window.focused = field::save;
    loop.raise({Event::rejected, field::sizeLimitEntry});
    loop.raise({Event::selected, field::save});
    loop.dispatchPending();
    EXPECT_EQ(window.beeps, 1);
    EXPECT_EQ(window.displayed, std::vector<int>{field::sizeLimitEntry});
    EXPECT_EQ(window.focused, field::sizeLimitEntry);
    EXPECT_TRUE(window.messages.empty()); // Save never ran
}

TEST_F(WindowBehaviourTest, RejectedStyleHandsTheFocusToOpenLog)
{
    // With a valid definition selected, a Save that ran would write to the file, so the empty file
    // below proves that it was dropped.
    values.editor.selectedDefinition = 1;
    window.focused = field::save;
    loop.raise({Event::rejected, field::styleSpin});
    loop.raise({Event::selected, field::save});
    loop.dispatchPending();
    EXPECT_EQ(window.beeps, 1);
    // The style spin is no tab stop, so giving it the focus back lands on the next control that is
    // one.
    EXPECT_EQ(window.focused, field::openLog);
    EXPECT_EQ(ini(), "");
}

TEST_F(WindowBehaviourTest, SelectPassesTheFocusToTheNextTabStop)
{
    // A tab stop maps to itself (88, 108), a field between stops to the next one up (90 to 91),
    // and a field past the last stop wraps to the first (109 to 88).
    const std::vector<std::pair<int, int>> rows
        = {{1, 88}, {88, 88}, {90, 91}, {96, 97}, {105, 106}, {108, 108}, {109, 88}, {111, 88}};
    for (const auto& [fieldNumber, stop] : rows) {
        SCOPED_TRACE(fieldNumber);
        EXPECT_EQ(tabStopFor(fieldNumber), stop);
    }
}

TEST_F(WindowBehaviourTest, TabAndShiftTabFollowTheFieldNumbersFromEveryControl)
{
    // A control with the stops that Tab and Shift+Tab reach from it. Both directions skip the spin
    // boxes, as in 92 to 97 and back, and wrap at the ends: 108 goes forward to 88, and 88 back to
    // 108.
    struct Row {
        int fieldNumber, forward, backward;
    };
    // The spin boxes (90, 96, 105) are reached only by a click.
    const std::vector<Row> rows = {{88, 89, 108}, {89, 91, 88}, {90, 91, 89}, {91, 92, 89}, {92, 97, 91}, {96, 97, 92},
        {97, 98, 92}, {98, 106, 97}, {105, 106, 98}, {106, 107, 98}, {107, 108, 106}, {108, 88, 107}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fieldNumber);
        EXPECT_EQ(tabStopAfter(row.fieldNumber, TabDirection::forward), row.forward);
        EXPECT_EQ(tabStopAfter(row.fieldNumber, TabDirection::backward), row.backward);
    }
}

// The Close button does not end the loop itself but posts closeWindow behind whatever is waiting.
// The queue runs Close, Open INI, closeWindow, so Notepad is still started once before the loop
// ends.
TEST_F(WindowBehaviourTest, EventsPostedByAHandlerWaitTheirTurnAndCloseEndsTheLoop)
{
    window.focused = field::openIni;
    loop.raise({Event::accepted, field::close});
    loop.raise({Event::accepted, field::openIni});
    loop.dispatchPending();
    // Open INI was already waiting before the posted close.
    EXPECT_EQ(starter.started.size(), 1u);
    EXPECT_TRUE(loop.closed());
}

} // namespace
} // namespace varnel::ui
