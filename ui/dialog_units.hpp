#pragma once

namespace varnel::ui {

// The window's measuring unit, from its font: a horizontal unit is a quarter
// of the average character width (the 52 letters' width / 52, rounded), a
// vertical unit an eighth of the character height.
class DialogUnits {
public:
    DialogUnits(int averageCharWidth, int charHeight);

    [[nodiscard]] int averageCharWidth() const { return m_charWidth; }
    [[nodiscard]] int charHeight() const { return m_charHeight; }

    // Units to pixels, rounded to the nearest pixel (halves away from zero);
    // beyond the range of int, its end.
    [[nodiscard]] int toPixelsX(int units) const;
    [[nodiscard]] int toPixelsY(int units) const;
    // A position in pixels to units, rounded to the nearest unit.
    [[nodiscard]] int positionToUnitsX(int pixels) const;
    [[nodiscard]] int positionToUnitsY(int pixels) const;
    // A size in pixels to units, rounded up so the units cover it all.
    [[nodiscard]] int sizeToUnitsX(int pixels) const;
    [[nodiscard]] int sizeToUnitsY(int pixels) const;

private:
    int m_charWidth;
    int m_charHeight;
};

// The average character width from the width in pixels of the 52 letters
// A to Z and a to z written one after the other.
[[nodiscard]] int averageCharWidth(int widthOfLetters);

} // namespace varnel::ui
