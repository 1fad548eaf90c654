#include "profile/index.hpp"

#include "profile/lines.hpp"

#include <cstring>

namespace varnel::profile {

namespace {

// Blanks that a line holds: a CR always ends one.
bool isBlankInLine(char c) { return c != '\r' && isBlank(c); }

} // namespace

// Only the "[" bytes are visited (memchr finds them): a header is a line whose
// first non-blank byte is one, so the lines in between need no splitting.
Index::Index(std::string content) : m_content(std::move(content))
{
    const std::string_view all(m_content);
    const std::size_t start = contentStart(all);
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
        const Line line = lineAt(all, lineBegin);
        at = line.next;
        if (line.kind != Line::Kind::header)
            continue;
        if (!m_sections.empty())
            m_sections.back().bodyEnd = line.begin;
        const auto nameBegin = static_cast<std::size_t>(line.name.data() - all.data());
        m_sections.push_back({{nameBegin, line.name.size()}, line.next, all.size()});
    }
}

Index::Keys Index::readKeys(const Section& section) const
{
    Keys keys;
    const std::string_view body = std::string_view(m_content).substr(0, section.bodyEnd);
    for (LineReader reader(body, section.bodyBegin); !reader.atEnd();) {
        const Line line = reader.next();
        if (line.kind == Line::Kind::entry) {
            const auto valueBegin = static_cast<std::size_t>(line.rawValue.data() - m_content.data());
            keys.try_emplace(foldedName(line.name), Span{valueBegin, line.rawValue.size()});
        }
    }
    return keys;
}

const Index::Keys* Index::keysOf(std::string_view section) const
{
    section = trimmedName(section);
    auto [asked, isNew] = m_asked.try_emplace(foldedName(section));
    if (isNew) {
        // Keys before the first header and in later copies of a section are never found.
        for (const Section& candidate : m_sections) {
            if (namesEqual(text(candidate.name), section)) {
                asked->second = readKeys(candidate);
                break;
            }
        }
    }
    return asked->second ? &*asked->second : nullptr;
}

std::optional<std::string> Index::find(std::string_view section, std::string_view key) const
{
    const Keys* keys = keysOf(section);
    if (!keys)
        return std::nullopt;
    const auto value = keys->find(foldedName(trimmedName(key)));
    if (value == keys->end())
        return std::nullopt;
    return readForm(text(value->second));
}

} // namespace varnel::profile
