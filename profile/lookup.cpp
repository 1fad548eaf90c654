#include "profile/lookup.hpp"

namespace varnel::profile {

ProfileKeyPlace findProfileKey(std::string_view content, std::string_view section, std::string_view key)
{
    ProfileKeyPlace place;
    for (ProfileLineReader reader(content); !reader.atEnd();) {
        const ProfileLine line = reader.next();
        if (line.kind == ProfileLine::Kind::header) {
            if (place.sectionFound)
                break; // only the first matching section counts
            place.sectionFound = profileNamesEqual(line.name, section);
            place.lastFilledLine = line;
            continue;
        }
        if (!place.sectionFound)
            continue;
        if (line.kind == ProfileLine::Kind::entry && profileNamesEqual(line.name, key)) {
            place.keyFound = true;
            place.keyLine = line;
            break;
        }
        if (line.kind != ProfileLine::Kind::blank)
            place.lastFilledLine = line;
    }
    return place;
}

std::optional<std::string> profileLookup(std::string_view content, std::string_view section, std::string_view key)
{
    const ProfileKeyPlace place = findProfileKey(content, profileName(section), profileName(key));
    if (!place.keyFound)
        return std::nullopt;
    return profileReadForm(place.keyLine.rawValue);
}

} // namespace varnel::profile
