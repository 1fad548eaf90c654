#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace varnel::profile {

// Every value of a settings file's content from one parse, answering lookups
// exactly as profileLookup does on the same content.
class ProfileIndex {
public:
    explicit ProfileIndex(std::string_view content);

    // As profileLookup(content, section, key).
    [[nodiscard]] std::optional<std::string> find(std::string_view section, std::string_view key) const;

private:
    using Keys = std::unordered_map<std::string, std::string>;
    std::unordered_map<std::string, Keys> m_sections; // folded names; first section and first key only
};

} // namespace varnel::profile
