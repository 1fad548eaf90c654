#include "platform/settings_file/win32/code_page.hpp"

#include "platform/path.hpp"

#include <windows.h>

namespace varnel::platform {
namespace {

std::wstring wideOf(std::string_view text, UINT codePage)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int wideLength = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), wideLength);
    return wide;
}

// `usedDefault` is only asked for where the system allows it (not for
// UTF-8 itself, whose conversions lose nothing).
std::string narrowOf(const std::wstring& wide, UINT codePage, BOOL* usedDefault)
{
    if (wide.empty())
        return {};
    const int wideLength = static_cast<int>(wide.size());
    const DWORD flags = usedDefault ? WC_NO_BEST_FIT_CHARS : 0;
    const int length = WideCharToMultiByte(codePage, flags, wide.data(), wideLength, nullptr, 0, nullptr, usedDefault);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), wideLength, narrow.data(), length, nullptr, usedDefault);
    return narrow;
}

bool isUtf8CodePage() { return GetACP() == CP_UTF8; }

// A "?" that stands for a lost character must not complete one of the
// prefixes that hand the rest of a name to the system as it is ("\\?\" and
// "\??\"): "\\ж\C:\x.log" would name C:\x.log. "*" there names nothing.
void breakPrefixes(std::string& text)
{
    if (text.size() < 4 || !isNameSeparator(text[0]) || !isNameSeparator(text[3]))
        return;
    for (std::size_t i = 1; i <= 2; ++i) {
        if (text[i] == '?')
            text[i] = '*';
    }
}

} // namespace

AnsiCodePage::Text AnsiCodePage::ansiOf(std::string_view utf8)
{
    const std::wstring wide = wideOf(utf8, CP_UTF8);
    if (isUtf8CodePage()) {
        std::string text = narrowOf(wide, CP_UTF8, nullptr);
        const bool exact = text == utf8;
        return {std::move(text), exact};
    }
    BOOL usedDefault = FALSE;
    std::string text = narrowOf(wide, CP_ACP, &usedDefault);
    // What comes back must be the same characters: a UTF-8 sequence the
    // conversion mended, or a character a code page maps both ways
    // differently, is no exact name either.
    const bool exact = !usedDefault && narrowOf(wideOf(text, CP_ACP), CP_UTF8, nullptr) == utf8;
    if (!exact)
        breakPrefixes(text);
    return {std::move(text), exact};
}

std::string AnsiCodePage::utf8Of(std::string_view ansi) { return narrowOf(wideOf(ansi, CP_ACP), CP_UTF8, nullptr); }

} // namespace varnel::platform
