#include "ui/qt/font_warmup.hpp"

#include "ui/qt/fontconfig_owned.hpp"

#include <QList>
#include <QString>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace varnel::ui::qt {

namespace {

// The family that the window's font (Arial) is drawn with here.
constexpr const char* windowFontFamily = "Liberation Sans";

using Config = OwnedConfig;
using Pattern = OwnedPattern;

// The system's rendering choices (hinting, antialiasing, sub-pixel order,
// LCD filter) are kept; only what lists and aliases fonts is left out.
constexpr const char* renderingChoices[] = {"10-", "11-"};

std::string escaped(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A configuration that lists the window font's folder alone, with the
// system's font caches and rendering choices, and every family (Arial, the
// desktop's sans-serif) matched to the window's font. Nullptr when the folder
// is not there or does not give the window's font.
Config windowFontConfig(const std::filesystem::path& folder)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return nullptr;
    std::string xml = "<?xml version=\"1.0\"?><fontconfig><dir>" + escaped(folder.string()) + "</dir>"
        + "<cachedir>/var/cache/fontconfig</cachedir><cachedir prefix=\"xdg\">fontconfig</cachedir>";
    // In the order in which fontconfig itself reads them: by name.
    std::vector<std::filesystem::path> choices;
    for (const auto& entry : std::filesystem::directory_iterator("/etc/fonts/conf.d", error)) {
        const std::string name = entry.path().filename().string();
        for (const char* prefix : renderingChoices) {
            if (name.rfind(prefix, 0) == 0 && entry.path().extension() == ".conf")
                choices.push_back(entry.path());
        }
    }
    std::sort(choices.begin(), choices.end());
    for (const std::filesystem::path& choice : choices)
        xml += "<include ignore_missing=\"yes\">" + escaped(choice.string()) + "</include>";
    xml += "<match target=\"pattern\"><edit name=\"family\" mode=\"assign_replace\"><string>"
        + std::string(windowFontFamily) + "</string></edit></match></fontconfig>";
    Config config(FcConfigCreate());
    if (!config || !FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(xml.c_str()), FcFalse)
        || !FcConfigBuildFonts(config.get()))
        return nullptr;
    return config;
}

// Whether the window's font in `config` has a glyph for every character of
// `texts`.
bool drawsAll(FcConfig* config, const std::vector<std::string>& texts)
{
    Pattern pattern(FcNameParse(reinterpret_cast<const FcChar8*>("Arial")));
    if (!pattern)
        return false;
    FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(config, pattern.get(), &result));
    FcChar8* family = nullptr;
    FcCharSet* characters = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &family) != FcResultMatch
        || QString::fromUtf8(reinterpret_cast<const char*>(family)) != QLatin1String(windowFontFamily)
        || FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &characters) != FcResultMatch)
        return false;
    for (const std::string& text : texts) {
        for (const char32_t c : QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4()) {
            if (c >= 0x20 && !FcCharSetHasChar(characters, c))
                return false;
        }
    }
    return true;
}

} // namespace

std::filesystem::path windowFontFolder() { return VARNEL_WINDOW_FONT_DIR; }

FontConfigurationWarmup::FontConfigurationWarmup(
    const std::vector<std::string>& texts, const std::filesystem::path& folder)
{
    if (Config config = windowFontConfig(folder); config && drawsAll(config.get(), texts)) {
        // The toolkit's font database takes the current configuration as
        // it finds it.
        if (FcConfigSetCurrent(config.get())) {
            m_windowFontAlone = true;
            return;
        }
    }
    try {
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread: the font database reads the configuration itself.
    }
}

FontConfigurationWarmup::~FontConfigurationWarmup()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace varnel::ui::qt
