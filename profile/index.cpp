#include "profile/index.hpp"

#include "profile/lines.hpp"

#include <cstring>

namespace varnel::profile {

namespace {

// Blanks that a line holds: a CR always ends one.
bool isBlankInLine(char c) { return c != '\r' && isProfileBlank(c); }

} // namespace

// Only the "[" bytes are visited (memchr finds them): a header is a line whose
// first non-blank byte is one, so the lines in between need no splitting.
ProfileIndex::ProfileIndex(std::string content) : m_content(std::move(content))
{
    const std::string_view all(m_content);
    const std::size_t start = profileContentStart(all);
    for (std::size_t at = start; at < all.size();) {
        const void* found = std::memchr(all.data() + at, '[', all.size() - at);
        if (!found)
            break;
        const auto bracket = static_cast<std::size_t>(static_cast<const char*>(found) - all.data());
        std::size_t lineBegin = bracket;
        while (lineBegin > start && isBlankInLine(all[lineBegin - 1]))
            --lineBegin;
        at = bracket + 1;
        if (lineBegin > start && all[lineBegin - 1] != '\n' && all[lineBegin - 1] != '\r')
            continue; // inside a line
        const ProfileLine line = profileLineAt(all, lineBegin);
        at = line.next;
        if (line.kind != ProfileLine::Kind::header)
            continue;
        if (!m_sections.empty())
            m_sections.back().bodyEnd = line.begin;
        const auto nameBegin = static_cast<std::size_t>(line.name.data() - all.data());
        m_sections.push_back({{nameBegin, line.name.size()}, line.next, all.size()});
    }
}

ProfileIndex::Keys ProfileIndex::readKeys(const Section& section) const
{
    Keys keys;
    const std::string_view body = std::string_view(m_content).substr(0, section.bodyEnd);
    for (ProfileLineReader reader(body, section.bodyBegin); !reader.atEnd();) {
        const ProfileLine line = reader.next();
        if (line.kind == ProfileLine::Kind::entry) {
            const auto valueBegin = static_cast<std::size_t>(line.rawValue.data() - m_content.data());
            keys.try_emplace(profileFoldedName(line.name), Span{valueBegin, line.rawValue.size()});
        }
    }
    return keys;
}

const ProfileIndex::Keys* ProfileIndex::keysOf(std::string_view section) const
{
    section = profileName(section);
    auto [asked, isNew] = m_asked.try_emplace(profileFoldedName(section));
    if (isNew) {
        // Keys before the first header and in later copies of a section are never found.
        for (const Section& candidate : m_sections) {
            if (profileNamesEqual(text(candidate.name), section)) {
                asked->second = readKeys(candidate);
                break;
            }
        }
    }
    return asked->second ? &*asked->second : nullptr;
}

std::optional<std::string> ProfileIndex::find(std::string_view section, std::string_view key) const
{
    const Keys* keys = keysOf(section);
    if (!keys)
        return std::nullopt;
    const auto value = keys->find(profileFoldedName(profileName(key)));
    if (value == keys->end())
        return std::nullopt;
    return profileReadForm(text(value->second));
}

} // namespace varnel::profile
