#include "ui/window_view.hpp"

#include "tests/support/fake_window_platform.hpp"
#include "tests/support/window_test_folder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace varnel::ui {
namespace {

// A view without a toolkit: the focus moves at once when given, the texts
// it is asked to draw are recorded, and the typed texts are set by the test.
class RecordingView final : public WindowView {
public:
    // showAll draws through the putText override, so it has to wait for this constructor's body,
    // when the members that putText writes to exist.
    RecordingView(WindowContext& context, int& beeps) : WindowView(context, [&beeps] { ++beeps; }) { showAll(); }

    using WindowView::closeRequested;
    using WindowView::dispatchEvents;
    using WindowView::fittedWidth;
    using WindowView::stepped;

    // The user moves the focus (a click or Tab), as the toolkit reports it.
    void userFocus(int fieldNumber)
    {
        // Set before the move is reported, so that a handler asking holdsFocus already sees the
        // new control.
        m_focused = fieldNumber;
        focusMovedTo(fieldNumber);
        dispatchEvents();
    }
    // The user types `text` into the focused field, over what it showed.
    void type(const std::string& text)
    {
        // Only the control's text and its typing mark change here; the bound value waits until the
        // field is left or the window closes.
        m_texts[m_focused] = text;
        typedInto(m_focused);
    }
    void close()
    {
        closeRequested();
        dispatchEvents();
    }

    // When a handler calls this during a dispatch, the inner dispatchEvents returns at once and
    // the new selection waits in the queue.
    void focus(int tabStop) override { userFocus(tabStop); }
    [[nodiscard]] bool holdsFocus(int fieldNumber) const override { return m_focused == fieldNumber; }
    void showMessage(std::string_view caption, std::string_view) override { messages.emplace_back(caption); }

    std::vector<std::pair<int, std::string>> drawn;
    std::vector<std::string> messages;
    std::vector<std::string> measured;

private:
    // Ten pixels a character.
    int measureText(const ControlDesign&, const std::string& text) override
    {
        measured.push_back(text);
        return 10 * static_cast<int>(text.size());
    }
    void putText(const ControlDesign& control, const std::string& text) override
    {
        drawn.emplace_back(control.field, text);
        m_texts[control.field] = text;
    }
    // Throws for a field that was neither drawn nor typed into.
    [[nodiscard]] std::string typedText(int fieldNumber) const override { return m_texts.at(fieldNumber); }

    int m_focused = 0;
    std::map<int, std::string> m_texts; // as the controls show them
};

class WindowViewTest : public ::testing::Test, public test::WindowTestFolder {
protected:
    // Forgets what showAll drew during construction, so each test starts with an empty record.
    WindowViewTest() { view.drawn.clear(); }

    std::vector<std::pair<int, std::string>> drawnSince(std::size_t from) const
    {
        return {view.drawn.begin() + static_cast<std::ptrdiff_t>(from), view.drawn.end()};
    }

    test::RecordingStarter starter;
    // Order matters here: the context refers to the starter above and to the values and settings
    // of the base class, and the view below refers to the context and the beep counter.
    WindowContext context{values, settings, starter};
    int beeps = 0;
    RecordingView view{context, beeps};
};

TEST_F(WindowViewTest, ANumberTypedAndLeftIsStoredAndShownAsItsPicture)
{
    view.userFocus(field::sizeLimitEntry);
    view.type("5000");
    const std::size_t before = view.drawn.size();
    // Leaving the entry is what judges it: "5000" is stored as 5000 and drawn once more with its
    // separator.
    view.userFocus(field::pathEntry);
    EXPECT_EQ(values.editor.sizeLimit, 5000);
    EXPECT_EQ(drawnSince(before), (std::vector<std::pair<int, std::string>>{{field::sizeLimitEntry, "5,000"}}));
    // A path is taken as it stands and not drawn again.
    view.type("C:\\x  ");
    view.userFocus(field::help);
    // The stored path compares equal to the text without its two trailing blanks.
    EXPECT_EQ(values.editor.path, "C:\\x");
    EXPECT_EQ(drawnSince(before).size(), 1u);
    EXPECT_EQ(beeps, 0);
}

TEST_F(WindowViewTest, ARejectionIsHandledBeforeTheSelectionOfTheControlThatTookTheFocus)
{
    // Starting values that the refused texts must leave untouched.
    values.editor.selectedDefinition = 1;
    values.editor.sizeLimit = 1234;
    values.editor.style = 1;
    struct Row {
        const char* name;
        int field;
        const char* typed;
        int focusAfter;
        const char* shownAgain;
    };
    // "12x" is not a number, while "7" is one that the style refuses.
    const Row rows[] = {
        {"size limit", field::sizeLimitEntry, "12x", field::sizeLimitEntry, "1,234"},
        // Not a tab stop: the select operation hands the focus on.
        {"style", field::styleSpin, "7", field::openLog, "1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        beeps = 0;
        // In the second row the focus comes from the size limit entry, whose restored "1,234" is
        // judged and accepted here, before the drawings are counted.
        view.userFocus(row.field);
        view.type(row.typed);
        const std::size_t before = view.drawn.size();
        // The rejection is queued ahead of the selection of Save, and handling it moves the focus
        // away, so Save no longer acts when its turn comes.
        view.userFocus(field::save);
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(view.holdsFocus(row.focusAfter), true);
        const auto drawn = drawnSince(before);
        ASSERT_FALSE(drawn.empty());
        // The first drawing puts the stored value back over the refused text, so 1234 reappears as
        // "1,234".
        EXPECT_EQ(drawn.front(), (std::pair<int, std::string>{row.field, row.shownAgain}));
        EXPECT_EQ(values.editor.sizeLimit, 1234);
        EXPECT_EQ(values.editor.style, 1);
        EXPECT_EQ(ini(), ""); // the Save the click started did not run
        EXPECT_TRUE(view.messages.empty());
    }
}

TEST_F(WindowViewTest, TypedTextAcceptedOnTheWayToSaveIsWhatSaveStores)
{
    values.editor.selectedDefinition = 3;
    view.userFocus(field::pathEntry);
    view.type("C:\\logs\\app.log");
    view.userFocus(field::sizeLimitEntry);
    // The separator may be typed as well: "5,000" is read as 5000.
    view.type("5,000");
    // The path was stored when the focus went to the size limit, and the limit is stored now,
    // before the selection of Save is handled.
    view.userFocus(field::save);
    EXPECT_EQ(values.definition(3).name, "C:\\logs\\app.log");
    EXPECT_EQ(values.definition(3).sizeLimit, 5000);
    // The file holds the path line alone; the limit of 5000 shows up in the definition but not
    // here.
    EXPECT_EQ(ini(), "[Files]\r\nF3=C:\\logs\\app.log\r\n");
}

TEST_F(WindowViewTest, ClosingWhileTypingStoresSilentlyAndEndsTheLoop)
{
    struct Row {
        const char* name;
        int field;
        const char* typed;
        std::int64_t sizeLimit;
        const char* path;
    };
    // The limit is 9 before typing: "42" replaces it, "4x2" is dropped without a beep, and typing
    // a path leaves it alone.
    const Row rows[] = {
        {"a path", field::pathEntry, "C:\\typed", 9, "C:\\typed"},
        {"a size limit", field::sizeLimitEntry, "42", 42, ""},
        {"a size limit that does not fit", field::sizeLimitEntry, "4x2", 9, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has its own values and view, so neither a stored text nor a closed loop carries
        // over to the next row.
        settings::ProgramValues rowValues;
        rowValues.editor.sizeLimit = 9;
        rowValues.editor.selectedDefinition = 1;
        WindowContext rowContext{rowValues, settings, starter};
        int rowBeeps = 0;
        RecordingView rowView(rowContext, rowBeeps);
        rowView.userFocus(row.field);
        rowView.type(row.typed);
        rowView.close();
        EXPECT_TRUE(rowView.closed());
        EXPECT_EQ(rowBeeps, 0); // no rejection at a close
        EXPECT_EQ(rowValues.editor.sizeLimit, row.sizeLimit);
        EXPECT_EQ(rowValues.editor.path, row.path);
        EXPECT_TRUE(rowValues.definition(1).name.isBlank()); // nothing saved
        EXPECT_EQ(ini(), "");
    }
}

TEST_F(WindowViewTest, AWholeDisplayKeepsTheFieldBeingTypedAndShowsItWhenNamed)
{
    values.editor.path.store("old");
    view.userFocus(field::pathEntry);
    view.type("half typed");
    std::size_t before = view.drawn.size();
    // The whole window is asked for, but the path entry has both the focus and a typing mark, so
    // it is passed over.
    view.display(field::window); // back from Notepad
    for (const auto& [fieldNumber, text] : drawnSince(before))
        EXPECT_NE(fieldNumber, field::pathEntry) << text;
    EXPECT_FALSE(drawnSince(before).empty()); // the other fields were drawn
    before = view.drawn.size();
    // Naming the field overrides its typing mark: the stored "old" replaces "half typed", which is
    // lost.
    view.display(field::pathEntry);
    EXPECT_EQ(drawnSince(before), (std::vector<std::pair<int, std::string>>{{field::pathEntry, "old"}}));
    // Shown again, it is no longer being typed: a whole display draws it.
    before = view.drawn.size();
    view.display(field::window);
    EXPECT_EQ(std::count(view.drawn.begin() + static_cast<std::ptrdiff_t>(before), view.drawn.end(),
                  std::pair<int, std::string>{field::pathEntry, "old"}),
        1);
}

TEST_F(WindowViewTest, ARefreshDrawsOnlyTheDisplayStringsWhoseValueChanged)
{
    // Construction has already drawn the display strings, so with no value changed there is
    // nothing to redraw.
    view.refreshDisplayStrings();
    EXPECT_TRUE(view.drawn.empty());
    values.deletedCount = 12;
    values.definition(2).currentSize = 1234567;
    values.editor.sizeLimit = 5; // an entry shows a new value only through a display
    view.refreshDisplayStrings();
    // The drawings follow the design table, not the order of the assignments above, so row 2's
    // size comes before the deleted count.
    EXPECT_EQ(view.drawn,
        (std::vector<std::pair<int, std::string>>{
            {rowFields(2).currentSize, "1,234,567"}, {field::deletedCount, "12"}}));
    // The first refresh noted both texts as shown, so the second adds nothing to the record.
    view.refreshDisplayStrings();
    EXPECT_EQ(view.drawn.size(), 2u);
}

TEST_F(WindowViewTest, ASpinStepsWithinItsRangeAndReportsOnlyAChange)
{
    values.definition(1).sizeLimit = 500;
    view.userFocus(field::selectedDefinitionSpin);
    // Drops anything that the focus move itself drew.
    view.drawn.clear();
    view.stepped(field::selectedDefinitionSpin, -1); // at 0: nothing
    view.dispatchEvents();
    EXPECT_TRUE(view.drawn.empty());
    view.stepped(field::selectedDefinitionSpin, 1);
    view.dispatchEvents();
    EXPECT_EQ(values.editor.selectedDefinition, 1);
    EXPECT_EQ(values.editor.sizeLimit, 500); // the step loaded the definition
    // stepped draws the spin box before it raises the event; the size limit follows when the
    // handler loads definition 1.
    EXPECT_EQ(view.drawn.front(), (std::pair<int, std::string>{field::selectedDefinitionSpin, "1"}));
    EXPECT_EQ(view.drawn.at(1), (std::pair<int, std::string>{field::sizeLimitEntry, "500"}));
    // From 1, forty steps would reach 41; the range stops the value at 15.
    view.stepped(field::selectedDefinitionSpin, 40);
    view.dispatchEvents();
    EXPECT_EQ(values.editor.selectedDefinition, 15);
    // The focus is still on the other spin box: a step depends on the field number it is given,
    // not on the focus.
    view.stepped(field::styleSpin, 2);
    view.dispatchEvents();
    EXPECT_EQ(values.editor.style, 2);
    // stepped stores only the number; the description is filled in when the event is handled.
    EXPECT_EQ(values.editor.styleDescription, "AAAAMMDD-2");
}

TEST_F(WindowViewTest, ARightAlignedTextIsAsWideAsItsPicturesWidestTextAndALeftOneAsItsOwn)
{
    view.measured.clear();
    const ControlDesign& current = *findControl(rowFields(1).currentSize);
    const ControlDesign& limit = *findControl(rowFields(2).sizeLimit);
    const ControlDesign& status = *findControl(rowFields(1).status);
    EXPECT_EQ(view.fittedWidth(current, "5"), 130); // thirteen positions
    // Its own nine characters would measure 90, but it shares the thirteen-position picture with
    // the current size and gets the same 130.
    EXPECT_EQ(view.fittedWidth(limit, "1,234,567"), 130);
    // The two-position picture decides the width, so "00" is measured rather than "2.".
    EXPECT_EQ(view.fittedWidth(*findControl(field::numberInUse), "2."), 20);
    EXPECT_EQ(view.fittedWidth(status, "D"), 10);
    EXPECT_EQ(view.fittedWidth(status, ""), 0);
    // Each picture width is measured once, a left-aligned text every time.
    EXPECT_EQ(view.measured, (std::vector<std::string>{std::string(13, '0'), "00", "D", ""}));
}

} // namespace
} // namespace varnel::ui
