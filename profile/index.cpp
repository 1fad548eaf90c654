#include "profile/index.hpp"

#include "profile/lines.hpp"

namespace varnel::profile {

ProfileIndex::ProfileIndex(std::string_view content)
{
    Keys* current = nullptr; // keys before the first header and in later copies of a section are not found
    for (std::size_t pos = profileContentStart(content); pos < content.size();) {
        const ProfileLine line = profileLineAt(content, pos);
        pos = line.next;
        if (line.kind == ProfileLine::Kind::header) {
            const auto [section, isFirst] = m_sections.try_emplace(profileFoldedName(line.name));
            current = isFirst ? &section->second : nullptr;
        } else if (line.kind == ProfileLine::Kind::entry && current) {
            current->try_emplace(profileFoldedName(line.name), profileReadForm(line.rawValue));
        }
    }
}

std::optional<std::string> ProfileIndex::find(std::string_view section, std::string_view key) const
{
    const auto keys = m_sections.find(profileFoldedName(profileName(section)));
    if (keys == m_sections.end())
        return std::nullopt;
    const auto value = keys->second.find(profileFoldedName(profileName(key)));
    if (value == keys->second.end())
        return std::nullopt;
    return value->second;
}

} // namespace varnel::profile
