#include "ui/bindings.hpp"

#include "ui/field_numbers.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace varnel::ui {
namespace {

TEST(BindingsTest, BoundTextsFollowThePictures)
{
    settings::ProgramValues values;
    values.definition(2).currentSize = 1234567;
    values.definition(2).sizeLimit = 0;
    values.definition(2).statusLetter = 'D';
    values.numberInUse.store("2.7");
    values.deletedCount = 3;
    EXPECT_EQ(boundText(values, *findControl(rowFields(2).currentSize)), "1,234,567");
    EXPECT_EQ(boundText(values, *findControl(rowFields(2).sizeLimit)), "0");
    EXPECT_EQ(boundText(values, *findControl(rowFields(2).status)), "D");
    // This field's picture has room for two characters, so 2.7 loses its last one.
    EXPECT_EQ(boundText(values, *findControl(field::numberInUse)), "2.");
    EXPECT_EQ(boundText(values, *findControl(field::deletedCount)), "3");
    // An unbound control gives its own text, whatever the values hold.
    EXPECT_EQ(boundText(values, *findControl(field::openIni)), "Open INI");
}

TEST(BindingsTest, DisplayShowsWhatItNamesAndKeepsTheFieldBeingTyped)
{
    const ControlDesign& path = *findControl(field::pathEntry);
    const ControlDesign& limit = *findControl(field::sizeLimitEntry);
    const ControlDesign& label = *findControl(field::firstHeading);
    struct Row {
        const char* name;
        const ControlDesign& control;
        int fieldNumber;
        std::optional<int> beingTyped;
        bool shown;
    };
    // Naming the path field shows it again even while it is typed into; only a whole-window
    // display leaves it alone. The label is refused earlier, for having no binding.
    const Row rows[] = {
        {"the field itself", path, field::pathEntry, std::nullopt, true},
        {"the field itself, typed into", path, field::pathEntry, field::pathEntry, true},
        {"another field", limit, field::pathEntry, std::nullopt, false},
        {"the whole window", path, field::window, std::nullopt, true},
        {"the whole window, this one typed into", path, field::window, field::pathEntry, false},
        {"the whole window, another one typed into", limit, field::window, field::pathEntry, true},
        {"a label has nothing to show again", label, field::window, std::nullopt, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(displayShows(row.control, row.fieldNumber, row.beingTyped), row.shown) << row.name;
}

TEST(BindingsTest, WhatTypedTextBecomes)
{
    struct Row {
        const char* name;
        int field;
        const char* typed;
        bool stored;
        std::int64_t number; // the bound number afterwards
    };
    const Row rows[] = {
        {"a size limit with its commas", field::sizeLimitEntry, " 5,000 ", true, 5000},
        {"an empty size limit is 0", field::sizeLimitEntry, "", true, 0},
        {"a negative size limit", field::sizeLimitEntry, "-12", true, -12},
        {"letters in a size limit", field::sizeLimitEntry, "12x", false, 77},
        {"more positions than the picture has", field::sizeLimitEntry, "12345678901234", false, 77},
        {"a style in the range", field::styleSpin, "3", true, 3},
        {"a style above the range", field::styleSpin, "7", false, 77},
        {"a style below the range", field::styleSpin, "-1", false, 77},
        {"a style that is no number", field::styleSpin, "one", false, 77},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        settings::ProgramValues values;
        // 77 marks a value that no row types, so a refused row must still read it afterwards. Both
        // fields get it because a row may use either.
        values.editor.sizeLimit = 77;
        values.editor.style = 77;
        const ControlDesign& control = *findControl(row.field);
        EXPECT_EQ(storeTyped(values, control, row.typed), row.stored);
        // Read back through the same binding, so an accepted number that landed in another field
        // would show up here as 77.
        EXPECT_EQ(boundNumber(values, control), row.number);
    }
}

TEST(BindingsTest, APathIsStoredAsTyped)
{
    settings::ProgramValues values;
    // The path contains 12x, which the size limit refuses in the test above; here it must pass
    // without being read as a number.
    EXPECT_TRUE(storeTyped(values, *findControl(field::pathEntry), "C:\\logs\\12x.log"));
    EXPECT_EQ(values.editor.path, "C:\\logs\\12x.log");
}

TEST(BindingsTest, ALongerPathIsCutToItsField)
{
    settings::ProgramValues values;
    EXPECT_TRUE(storeTyped(values, *findControl(field::pathEntry), std::string(120, 'p')));
    EXPECT_EQ(values.editor.path, std::string(100, 'p'));
}

} // namespace
} // namespace varnel::ui
