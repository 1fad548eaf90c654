#include "ui/win32/dialog_template.hpp"

#include "ui/field_numbers.hpp"

#include <windows.h>

#include <commctrl.h>

namespace varnel::ui::win32 {

namespace {

// A label and a display string: never prefix "&", never wrap (a tight
// label would move its last word onto a second line), the one line centred
// in a higher control as the name column is.
std::uint32_t staticStyle(const ControlDesign& design)
{
    const std::uint32_t alignment = textAlignment(design) == Alignment::right ? SS_RIGHT : SS_LEFTNOWORDWRAP;
    return WS_CHILD | WS_VISIBLE | alignment | SS_NOPREFIX | SS_CENTERIMAGE;
}

std::uint32_t editStyle(const ControlDesign& design)
{
    std::uint32_t style = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    if (textAlignment(design) == Alignment::right)
        style |= ES_RIGHT;
    if (design.kind == ControlKind::entry)
        style |= WS_TABSTOP;
    else if (design.typing == Typing::refused)
        style |= ES_READONLY;
    return style;
}

DialogItem itemOf(const ControlDesign& design)
{
    DialogItem item;
    item.design = &design;
    item.id = design.field;
    item.x = design.x;
    item.y = design.y;
    item.width = design.width;
    // A text without a given size is one line: a vertical unit is an eighth
    // of the font's height. Its width follows its text once it exists.
    item.height = design.height != 0 ? design.height : 8;
    switch (design.kind) {
    case ControlKind::label:
    case ControlKind::displayString:
        item.windowClass = L"STATIC";
        item.style = staticStyle(design);
        break;
    case ControlKind::entry:
    case ControlKind::spinBox:
        item.windowClass = L"EDIT";
        item.style = editStyle(design);
        item.exStyle = WS_EX_CLIENTEDGE;
        break;
    case ControlKind::button:
        item.windowClass = L"BUTTON";
        item.style
            = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (design.field == field::close ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        item.text = design.text;
        break;
    default:
        break;
    }
    return item;
}

DialogItem arrowsOf(const DialogItem& box)
{
    DialogItem arrows;
    arrows.design = box.design;
    arrows.windowClass = L"msctls_updown32";
    arrows.style = WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS;
    arrows.x = box.x + box.width;
    arrows.y = box.y;
    arrows.width = arrowsWidthUnits;
    arrows.height = box.height;
    arrows.id = arrowsId(box.id);
    return arrows;
}

class TemplateWriter {
public:
    void word(std::uint16_t value) { m_words.push_back(value); }
    void dword(std::uint32_t value)
    {
        word(static_cast<std::uint16_t>(value & 0xFFFF));
        word(static_cast<std::uint16_t>(value >> 16));
    }
    void signedWord(int value) { word(static_cast<std::uint16_t>(static_cast<std::int16_t>(value))); }
    // The design's texts are plain ASCII; a text set later goes through the
    // ANSI functions and the code page.
    void text(std::string_view value)
    {
        for (const char c : value)
            word(static_cast<unsigned char>(c));
        word(0);
    }
    void text(std::wstring_view value)
    {
        for (const wchar_t c : value)
            word(static_cast<std::uint16_t>(c));
        word(0);
    }
    void alignToDword()
    {
        if (m_words.size() % 2 != 0)
            word(0);
    }
    std::vector<std::uint16_t> take() { return std::move(m_words); }

private:
    std::vector<std::uint16_t> m_words;
};

} // namespace

std::vector<DialogItem> mainWindowItems()
{
    std::vector<DialogItem> items;
    for (const ControlDesign& design : mainWindowDesign()) {
        if (design.kind == ControlKind::panel || design.kind == ControlKind::box)
            continue;
        DialogItem item = itemOf(design);
        if (design.kind == ControlKind::spinBox) {
            item.width -= arrowsWidthUnits;
            const DialogItem arrows = arrowsOf(item);
            items.push_back(std::move(item));
            items.push_back(arrows);
            continue;
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<std::uint16_t> dialogTemplate(const std::vector<DialogItem>& items)
{
    TemplateWriter out;
    out.word(1); // version
    out.word(0xFFFF); // the extended form
    out.dword(0); // help id
    out.dword(0); // extended style
    // Not resizable, no maximize box; hidden until the check pass is done.
    // The children are not painted over by the panels the window draws.
    out.dword(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN | DS_MODALFRAME | DS_SETFONT);
    out.word(static_cast<std::uint16_t>(items.size()));
    out.signedWord(0);
    out.signedWord(0);
    out.signedWord(clientWidthUnits);
    out.signedWord(clientHeightUnits);
    out.word(0); // no menu
    out.word(0); // the dialog class
    out.text(windowTitle);
    out.word(fontPoints);
    out.word(FW_NORMAL);
    out.word(static_cast<std::uint16_t>(DEFAULT_CHARSET << 8)); // not italic; the character set
    out.text(std::string_view("Arial"));
    for (const DialogItem& item : items) {
        out.alignToDword();
        out.dword(0); // help id
        out.dword(item.exStyle);
        out.dword(item.style);
        out.signedWord(item.x);
        out.signedWord(item.y);
        out.signedWord(item.width);
        out.signedWord(item.height);
        out.dword(static_cast<std::uint32_t>(item.id));
        out.text(std::wstring_view(item.windowClass));
        out.text(std::string_view(item.text));
        out.word(0); // no creation data
    }
    return out.take();
}

} // namespace varnel::ui::win32
