/*
 * Checks the main window's design table against fixed numbers: field numbers that match table
 * positions, result rows placed as their fields say, the controls that take typing, and button
 * texts without mnemonics.
 */
#include "ui/window_design.hpp"

#include "ui/field_numbers.hpp"

#include <gtest/gtest.h>

namespace varnel::ui {
namespace {

TEST(WindowDesignTest, EveryFieldOnceInCreationOrder)
{
    const auto& design = mainWindowDesign();
    ASSERT_EQ(design.size(), 111u);
    // Field numbers start at 1 and the index at 0, so index 0 holds field 1 and index 110 holds
    // field 111.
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
    // The numbers follow no single step: rows 3 and 4 start at 20 and 26, but rows 1 and 3 are
    // only ten apart, and row 15 has 81 after 84.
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
        // A two-digit row number starts four units further left, at 3 instead of 7.
        EXPECT_EQ(findControl(f.rowNumber)->x, row.n <= 9 ? 7 : 3);
        EXPECT_EQ(findControl(f.status)->y, row.y);
        // The size limit of row 15 sits one unit above its status, at 158 against 159.
        EXPECT_EQ(findControl(f.sizeLimit)->y, row.n == 15 ? 158 : row.y);
        EXPECT_EQ(findControl(f.name)->binding, Binding::name);
        EXPECT_EQ(findControl(f.name)->row, row.n);
    }
}

TEST(WindowDesignTest, OnlyTheEntriesAndTheStyleSpinTakeTyping)
{
    std::vector<int> typable;
    for (const ControlDesign& control : mainWindowDesign()) {
        if (takesTyping(control))
            typable.push_back(control.field);
    }
    // The loop walks the table in order, so the expected fields must stand in field-number order
    // too.
    EXPECT_EQ(typable, (std::vector<int>{field::styleSpin, field::sizeLimitEntry, field::pathEntry}));
}

TEST(WindowDesignTest, NoTextIsAMnemonic)
{
    // Characters go straight to the control with the focus, so that Space
    // presses a button: a "&" in a button's text would name a dead key.
    for (const ControlDesign& control : mainWindowDesign()) {
        if (control.kind == ControlKind::button) {
            EXPECT_EQ(control.text.find('&'), std::string::npos) << control.text;
        }
    }
}

} // namespace
} // namespace varnel::ui
