#pragma once

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace varnel::ui::qt {

// The folder of the window font's files (the window package depends on
// the font package).
[[nodiscard]] std::filesystem::path windowFontFolder();

// Makes the font configuration ready before the toolkit starts, for as long
// as the object lives. Reading the system's whole configuration and listing
// every installed font are the largest costs of a window start, and the
// window draws one font. So when that font's folder is there and its font
// has a glyph for every character of `texts` (what the window is going to
// show), fontconfig is given that folder alone, with the system's font
// caches and rendering choices; every family asked for is then that font.
// Otherwise the system's configuration is read on a helper thread while the
// toolkit starts, and the destructor waits for it; the toolkit's font
// database then finds it read.
class FontConfigurationWarmup {
public:
    // `folder`: where the window font's files are (a seam for the tests).
    explicit FontConfigurationWarmup(
        const std::vector<std::string>& texts, const std::filesystem::path& folder = windowFontFolder());
    ~FontConfigurationWarmup();
    FontConfigurationWarmup(const FontConfigurationWarmup&) = delete;
    FontConfigurationWarmup& operator=(const FontConfigurationWarmup&) = delete;

    // Whether fontconfig lists the window font's folder alone: then every
    // family is the window's font, the desktop's too (desktop_font.hpp).
    [[nodiscard]] bool windowFontAlone() const { return m_windowFontAlone; }

private:
    std::thread m_thread;
    bool m_windowFontAlone = false;
};

} // namespace varnel::ui::qt
