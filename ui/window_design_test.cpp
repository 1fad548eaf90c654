#include "ui/window_design.hpp"

#include "ui/window_events.hpp"

#include <gtest/gtest.h>

namespace varnel::ui {
namespace {

TEST(WindowDesignTest, EveryFieldOnceInCreationOrder)
{
    const auto& design = mainWindowDesign();
    ASSERT_EQ(design.size(), 111u);
    for (std::size_t i = 0; i < design.size(); ++i)
        EXPECT_EQ(design[i].field, static_cast<int>(i) + 1);
}

TEST(WindowDesignTest, ResultRowsFollowTheirFieldNumbers)
{
    struct Row {
        int n;
        RowFields fields;
        int y;
    };
    const std::vector<Row> rows = {
        {1, {10, 11, 12, 13, 14}, 19},
        {3, {20, 21, 22, 23, 24}, 39},
        {4, {26, 27, 28, 29, 30}, 49},
        {14, {76, 77, 78, 79, 80}, 149},
        {15, {82, 83, 84, 81, 85}, 159},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.n);
        const RowFields f = rowFields(row.n);
        EXPECT_EQ(f.rowNumber, row.fields.rowNumber);
        EXPECT_EQ(f.sizeLimit, row.fields.sizeLimit);
        EXPECT_EQ(findControl(f.rowNumber)->text, std::to_string(row.n));
        EXPECT_EQ(findControl(f.rowNumber)->x, row.n <= 9 ? 7 : 3);
        EXPECT_EQ(findControl(f.status)->y, row.y);
        EXPECT_EQ(findControl(f.sizeLimit)->y, row.n == 15 ? 158 : row.y);
        EXPECT_EQ(findControl(f.name)->binding, Binding::name);
        EXPECT_EQ(findControl(f.name)->row, row.n);
    }
}

TEST(WindowDesignTest, BoundTextsFollowThePictures)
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
    EXPECT_EQ(boundText(values, *findControl(field::numberInUse)), "2.");
    EXPECT_EQ(boundText(values, *findControl(field::deletedCount)), "3");
    EXPECT_EQ(boundText(values, *findControl(field::openIni)), "Open INI");
}

TEST(WindowDesignTest, DisplayShowsWhatItNamesAndKeepsTheFieldBeingTyped)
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

} // namespace
} // namespace varnel::ui
