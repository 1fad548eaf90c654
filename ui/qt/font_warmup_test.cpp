// The font configuration a window start gets, in a process of its own: once
// set, it is the process's for good.
#include "ui/qt/font_warmup.hpp"

#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>

#include <memory>
#include <string>

namespace varnel::ui::qt {
namespace {

// The files of every font the current configuration lists, and how many of
// them lie outside `folder`.
struct Listed {
    int fonts = 0;
    int outside = 0;
};

Listed listedFonts(const std::filesystem::path& folder)
{
    Listed listed;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* fonts = FcFontList(FcConfigGetCurrent(), pattern, objects);
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        ++listed.fonts;
        if (std::filesystem::path(reinterpret_cast<const char*>(file)).parent_path() != folder)
            ++listed.outside;
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return listed;
}

// The system's whole configuration is read where the window font cannot
// draw a text or is not there; the folder alone is listed otherwise. The
// first two starts find the system's configuration read: the last one
// replaces it.
TEST(FontWarmupTest, TheFontFolderAloneOnlyWhereItsFontDrawsEveryText)
{
    const std::filesystem::path folder = windowFontFolder();
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder << " (the window's font package)";
    {
        SCOPED_TRACE("a name in a script the font lacks");
        const FontConfigurationWarmup warmup({"C:\\logs\\\xE6\x97\xA5\xE6\x9C\xAC.log", "Varnel"}, folder);
    }
    {
        SCOPED_TRACE("no such folder");
        const FontConfigurationWarmup warmup({"app.log"}, "/nonexistent/fonts");
    }
    const Listed system = listedFonts(folder);
    EXPECT_GT(system.outside, 0) << "the system's configuration was not read";
    {
        SCOPED_TRACE("Latin, Greek and Cyrillic names");
        const FontConfigurationWarmup warmup({"C:\\logs\\caf\xC3\xA9.log", "\xCE\xB1\xCE\xB2\xCE\xB3",
                                                 "\xD0\x96\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB"},
            folder);
    }
    const Listed window = listedFonts(folder);
    EXPECT_GT(window.fonts, 0);
    EXPECT_EQ(window.outside, 0);

    // Every family asked for is the window's font.
    for (const char* family : {"Arial", "sans-serif", "Helvetica"}) {
        SCOPED_TRACE(family);
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        ASSERT_NE(match, nullptr);
        FcChar8* name = nullptr;
        ASSERT_EQ(FcPatternGetString(match, FC_FAMILY, 0, &name), FcResultMatch);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(name)), "Liberation Sans");
        FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
}

} // namespace
} // namespace varnel::ui::qt
