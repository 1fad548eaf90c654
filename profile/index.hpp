#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varnel::profile {

// A settings file's content, parsed once for many lookups, answering them
// exactly as lookup does on the same content. Only the sections'
// places are found up front; a section's keys are read when it is first
// asked for, so a large file of other programs' sections costs little more
// than one pass over its bytes.
class Index {
public:
    explicit Index(std::string content);
    Index(const Index&) = delete;
    Index& operator=(const Index&) = delete;

    // The content the index was made of.
    [[nodiscard]] std::string_view content() const { return m_content; }

    // Each section header of the content in order, with the lines up to the
    // next one.
    struct SectionText {
        std::string_view name; // trimmed, as the file spells it
        std::string_view body;
    };
    [[nodiscard]] std::vector<SectionText> sections() const;

    // As lookup(content, section, key).
    [[nodiscard]] std::optional<std::string> find(std::string_view section, std::string_view key) const;

private:
    // Offsets into the content.
    struct Span {
        std::size_t begin = 0;
        std::size_t size = 0;
    };
    // Names as the file spells them (views into m_content, which an Index
    // never moves or changes), matched as namesEqual matches them: a lookup
    // folds nothing and copies nothing.
    struct NameHash {
        [[nodiscard]] std::size_t operator()(std::string_view name) const;
    };
    struct NameEqual {
        [[nodiscard]] bool operator()(std::string_view a, std::string_view b) const;
    };
    using Keys
        = std::unordered_map<std::string_view, Span, NameHash, NameEqual>; // key: its raw value; the first key only
    struct Section {
        Span name;
        std::size_t bodyBegin = 0; // the line after the header
        std::size_t bodyEnd = 0; // the next header, or the content's end
    };

    [[nodiscard]] std::string_view text(Span span) const
    {
        return std::string_view(m_content).substr(span.begin, span.size);
    }
    [[nodiscard]] const Keys* keysOf(std::string_view section) const;
    [[nodiscard]] Keys readKeys(const Section& section) const;

    std::string m_content;
    std::vector<Section> m_sections; // every header, in file order
    // Each section asked for so far (a program asks for a handful, so they
    // are looked through in turn): its keys, or nullopt for a section the
    // file lacks.
    struct Asked {
        std::string section; // trimmed
        std::optional<Keys> keys;
    };
    mutable std::vector<Asked> m_asked;
};

} // namespace varnel::profile
