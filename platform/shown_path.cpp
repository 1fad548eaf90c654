#include "platform/shown_path.hpp"

namespace varnel::platform {

std::string escapedText(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
            continue;
        }
        shown += '\\';
        if (c == '\n')
            shown += 'n';
        else if (c == '\r')
            shown += 'r';
        else if (c == '\t')
            shown += 't';
        else {
            shown += 'x';
            shown += hex[byte >> 4];
            shown += hex[byte & 0x0F];
        }
    }
    return shown;
}

} // namespace varnel::platform
