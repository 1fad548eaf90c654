#include "platform/posix/trim_head.hpp"

namespace varnel::platform {

std::optional<HeadMark> planHeadMark(char lastRemoved, std::string_view kept)
{
    if (lastRemoved == '\n')
        return HeadMark{0};
    for (std::size_t end = kept.find('\n'); end != std::string_view::npos; end = kept.find('\n', end + 1)) {
        const std::size_t room = end > 0 && kept[end - 1] == '\r' ? end - 1 : end;
        if (room >= trimMarkerText.size())
            return HeadMark{room};
    }
    return std::nullopt;
}

std::string markerBytes(std::size_t length)
{
    std::string marker(trimMarkerText);
    if (marker.size() < length)
        marker += ' ';
    marker.resize(length, '-');
    return marker;
}

} // namespace varnel::platform
