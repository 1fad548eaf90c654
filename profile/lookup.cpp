/*
 * Finds a key in one forward pass over the content's lines and returns the text a read of it
 * gives. lookup trims both names first, because findKey compares them as they come. The same pass
 * notes where a missing key's line would go, so writing can share it.
 */
#include "profile/lookup.hpp"

namespace varnel::profile {

KeyPlace findKey(std::string_view content, std::string_view section, std::string_view key)
{
    KeyPlace place;
    for (LineReader reader(content); !reader.atEnd();) {
        const Line line = reader.next();
        if (line.kind == Line::Kind::header) {
            if (place.sectionFound)
                break; // only the first matching section counts
            place.sectionFound = namesEqual(line.name, section);
            // Set for headers that do not match as well, so it means something only once
            // sectionFound is true.
            place.lastFilledLine = line;
            continue;
        }
        if (!place.sectionFound)
            continue;
        if (line.kind == Line::Kind::entry && namesEqual(line.name, key)) {
            place.keyFound = true;
            place.keyLine = line;
            break;
        }
        if (line.kind != Line::Kind::blank)
            place.lastFilledLine = line;
    }
    return place;
}

std::optional<std::string> lookup(std::string_view content, std::string_view section, std::string_view key)
{
    const KeyPlace place = findKey(content, trimmedName(section), trimmedName(key));
    if (!place.keyFound)
        return std::nullopt;
    return readForm(place.keyLine.rawValue, content);
}

} // namespace varnel::profile
