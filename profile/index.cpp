/*
 * Answers section and key lookups on one content in two stages. Construction only records, as
 * offsets, where the headers and their bodies lie; the first find for a section reads its entries
 * into a hash table, which later finds for that section reuse. The table's names are views into
 * m_content, so that string must stay unchanged for the life of the Index. A const find may still
 * append to m_asked, so calls from several threads need a lock around them.
 */
#include "profile/index.hpp"

#include "profile/lines.hpp"

#include <cstdint>
#include <cstring>

namespace varnel::profile {

namespace {

// Blanks that a line holds: a CR always ends one.
bool isBlankInLine(char c) { return c != '\r' && isBlank(c); }

} // namespace

// FNV-1a over the bytes with ASCII letters lowered: names that namesEqual
// matches hash alike.
std::size_t Index::NameHash::operator()(std::string_view name) const
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        // This folding must stay in step with the one in namesEqual, or equal names could land in
        // different buckets and be missed.
        const char folded = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        hash = (hash ^ static_cast<unsigned char>(folded)) * 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}

bool Index::NameEqual::operator()(std::string_view a, std::string_view b) const { return namesEqual(a, b); }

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
        // Step back over indentation to the possible line start: in "x\n  [A]" the bracket is at 4
        // and lineBegin ends at 2, just after the LF.
        while (lineBegin > start && isBlankInLine(all[lineBegin - 1]))
            --lineBegin;
        at = bracket + 1;
        if (lineBegin > start && all[lineBegin - 1] != '\n' && all[lineBegin - 1] != '\r')
            continue; // inside a line
        const Line line = lineAt(all, lineBegin);
        at = line.next;
        // A line such as "[abc" or "[a=b" has no "]", so it does not end the section before it.
        if (line.kind != Line::Kind::header)
            continue;
        if (!m_sections.empty())
            m_sections.back().bodyEnd = line.begin;
        const auto nameBegin = static_cast<std::size_t>(line.name.data() - all.data());
        // The body runs to the content's end until a later header shortens it.
        m_sections.push_back({{nameBegin, line.name.size()}, line.next, all.size()});
    }
}

std::vector<Index::SectionText> Index::sections() const
{
    std::vector<SectionText> all;
    all.reserve(m_sections.size());
    for (const Section& section : m_sections)
        all.push_back({text(section.name),
            std::string_view(m_content).substr(
                section.bodyBegin, section.bodyEnd - std::min(section.bodyBegin, section.bodyEnd))});
    return all;
}

Index::Keys Index::readKeys(const Section& section) const
{
    Keys keys;
    // Cut at the end only, so that positions in body are also positions in m_content.
    const std::string_view body = std::string_view(m_content).substr(0, section.bodyEnd);
    for (LineReader reader(body, section.bodyBegin); !reader.atEnd();) {
        const Line line = reader.next();
        if (line.kind == Line::Kind::entry) {
            const auto valueBegin = static_cast<std::size_t>(line.rawValue.data() - m_content.data());
            // try_emplace leaves an existing key alone: with "a=1" then "A=2", the value stays 1.
            keys.try_emplace(line.name, Span{valueBegin, line.rawValue.size()});
        }
    }
    return keys;
}

const Index::Keys* Index::keysOf(std::string_view section) const
{
    section = trimmedName(section);
    for (const Asked& asked : m_asked) {
        if (namesEqual(asked.section, section))
            return asked.keys ? &*asked.keys : nullptr;
    }
    // Added before the search, so a missing section is remembered as nullopt and its next lookup
    // skips the headers. Growth of m_asked can move the tables, so a returned pointer holds only
    // until the next keysOf call.
    Asked& asked = m_asked.emplace_back(Asked{std::string(section), std::nullopt});
    // Keys before the first header and in later copies of a section are never found.
    for (const Section& candidate : m_sections) {
        if (namesEqual(text(candidate.name), section)) {
            asked.keys.emplace(readKeys(candidate));
            break;
        }
    }
    return asked.keys ? &*asked.keys : nullptr;
}

std::optional<std::string> Index::find(std::string_view section, std::string_view key) const
{
    const Keys* keys = keysOf(section);
    if (!keys)
        return std::nullopt;
    const auto value = keys->find(trimmedName(key));
    if (value == keys->end())
        return std::nullopt;
    // The raw value is trimmed and unquoted on each find; the whole content goes along because its
    // encoding decides how a long value is cut.
    return readForm(text(value->second), m_content);
}

} // namespace varnel::profile
