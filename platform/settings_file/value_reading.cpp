/*
 * Looks up a key in a parsed settings file and hands its value over in the program's own text; the
 * check for an unchanged value goes through the same lookup, so it compares after the conversion,
 * losses included.
 */
#include "platform/settings_file/value_reading.hpp"

#include "platform/settings_file/profile_files.hpp"
#include "profile/lines.hpp"

namespace varnel::platform {

std::optional<std::string> valueOf(const profile::Index& index, profile::Encoding encoding, std::string_view section,
    std::string_view key, bool* inexact)
{
    const profile::TextConversion* conversion = profile_file::textConversion();
    if (!conversion || !profile::isUnicode(encoding))
        return index.find(section, key);
    const std::optional<std::string> value = index.find(conversion->unicodeOf(section), conversion->unicodeOf(key));
    if (!value)
        return std::nullopt;
    std::string text = conversion->programTextOf(*value);
    // Converting back shows a loss: a character that became "?" returns as "?", not as itself. The
    // earlier returns leave `inexact` untouched, so the caller initialises it.
    if (inexact)
        *inexact = conversion->unicodeOf(text) != *value;
    return text;
}

bool alreadyReads(const profile::Index* index, profile::Encoding encoding, std::string_view section,
    std::string_view key, std::string_view value)
{
    if (!index)
        return false;
    const std::string wanted(profile::writeForm(value));
    // Only for values a read gives back whole.
    if (wanted.size() >= profile::maxValueLength)
        return false;
    const std::optional<std::string> current = valueOf(*index, encoding, section, key);
    return current && *current == wanted;
}

} // namespace varnel::platform
