#pragma once

namespace varnel::ui {

// A colour of 8 bits a channel, as both views' systems give and take it.
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb pureRed{255, 0, 0};
inline constexpr Rgb white{255, 255, 255};

// The contrast ratio of two colours as the web's accessibility guidelines
// define it (relative luminance, 1 to 21).
[[nodiscard]] double contrastRatio(Rgb a, Rgb b);

// The contrast that text needs to be read at ease (4.5 to 1).
inline constexpr double readableContrast = 4.5;

// The red in which red text is drawn on `background`: pure red on a light
// background (the window's own face and white), and on a dark one the
// lighter red nearest to pure red that reads at ease there, or the one of
// most contrast.
[[nodiscard]] Rgb readableRed(Rgb background);

} // namespace varnel::ui
