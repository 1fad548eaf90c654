#include "profile/update.hpp"

#include "profile/lines.hpp"
#include "profile/lookup.hpp"

namespace varnel::profile {
namespace {

bool endsWithLineEnd(std::string_view content)
{
    return content.size() > contentStart(content) && (content.back() == '\r' || content.back() == '\n');
}

std::optional<std::string> replaceValue(std::string_view content, const Line& line, std::string_view value)
{
    // Compared whole: a value that differs only past what a read gives back
    // is still another value.
    if (wholeReadForm(line.rawValue) == value)
        return std::nullopt; // the same value already there: keep the file's own spelling, quotes and all
    // An empty value drops the blanks after "=", so the line keeps no trailing blanks.
    const std::size_t valueBegin = value.empty() ? line.afterEquals : line.valueBegin;
    const std::string stored = storedForm(value);
    std::string result;
    result.reserve(content.size() + stored.size());
    result.append(content.substr(0, valueBegin)).append(stored).append(content.substr(line.end));
    if (result == content)
        return std::nullopt;
    return result;
}

std::string insertKey(std::string_view content, const Line& after, std::string_view key, std::string_view value)
{
    std::string_view lineEnd = newLineEnd(content);
    std::string insertion;
    if (after.end == after.next)
        insertion.append(lineEnd); // the section's last line was the file's last, without a line end
    // A lone CR right before an LF would join it into one CR LF line end and swallow that line.
    if (lineEnd == "\r" && after.next < content.size() && content[after.next] == '\n')
        lineEnd = "\r\n";
    insertion.append(key).append("=").append(storedForm(value)).append(lineEnd);
    std::string result(content);
    result.insert(after.next, insertion);
    return result;
}

std::string appendSection(
    std::string_view content, std::string_view section, std::string_view key, std::string_view value)
{
    const std::string_view lineEnd = newLineEnd(content);
    std::string result(content);
    if (content.size() > contentStart(content) && !endsWithLineEnd(content))
        result.append(lineEnd);
    result.append("[").append(section).append("]").append(lineEnd);
    result.append(key).append("=").append(storedForm(value)).append(lineEnd);
    return result;
}

} // namespace

bool namesWritable(std::string_view section, std::string_view key)
{
    section = trimmedName(section);
    key = trimmedName(key);
    const auto hasLineBreak = [](std::string_view name) { return name.find_first_of("\r\n") != name.npos; };
    if (section.empty() || key.empty() || hasLineBreak(section) || hasLineBreak(key))
        return false;
    return key.find('=') == key.npos && key.front() != ';' && key.front() != '[';
}

std::optional<std::string> updatedContent(
    std::string_view content, std::string_view section, std::string_view key, std::string_view value)
{
    if (!namesWritable(section, key))
        return std::nullopt;
    section = trimmedName(section);
    key = trimmedName(key);
    value = writeForm(value);
    const KeyPlace place = findKey(content, section, key);
    if (place.keyFound)
        return replaceValue(content, place.keyLine, value);
    if (place.sectionFound)
        return insertKey(content, place.lastFilledLine, key, value);
    return appendSection(content, section, key, value);
}

} // namespace varnel::profile
