#include "profile/lines.hpp"

#include <algorithm>

namespace varnel::profile {
namespace {

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isProfileBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isProfileBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view trimTrailingBlanks(std::string_view text)
{
    while (!text.empty() && isProfileBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view cutAt(std::string_view text, std::string_view stoppers)
{
    return text.substr(0, std::min(text.find_first_of(stoppers), text.size()));
}

std::string_view cutAtNul(std::string_view text) { return cutAt(text, std::string_view("\0", 1)); }

// One pair of the same quote character around the value: what a read removes.
bool isQuoted(std::string_view value)
{
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Classifies the line [line.begin, line.end) and fills its name and value.
void classify(std::string_view content, ProfileLine& line)
{
    const std::string_view text = content.substr(line.begin, line.end - line.begin);
    const std::string_view trimmed = trimBlanks(text);
    if (trimmed.empty()) {
        line.kind = ProfileLine::Kind::blank;
        return;
    }
    if (trimmed.front() == ';') {
        line.kind = ProfileLine::Kind::comment;
        return;
    }
    const std::size_t close = trimmed.rfind(']');
    if (trimmed.front() == '[' && close != std::string_view::npos) {
        line.kind = ProfileLine::Kind::header;
        line.name = profileName(trimmed.substr(1, close - 1));
        return;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        line.kind = ProfileLine::Kind::other;
        return;
    }
    line.kind = ProfileLine::Kind::entry;
    line.name = profileName(text.substr(0, equals));
    line.afterEquals = line.begin + equals + 1;
    line.valueBegin = line.afterEquals;
    while (line.valueBegin < line.end && isProfileBlank(content[line.valueBegin]))
        ++line.valueBegin;
    line.rawValue = content.substr(line.valueBegin, line.end - line.valueBegin);
}

} // namespace

std::size_t profileContentStart(std::string_view content) { return content.starts_with("\xEF\xBB\xBF") ? 3 : 0; }

ProfileLine profileLineAt(std::string_view content, std::size_t begin)
{
    ProfileLine line;
    line.begin = begin;
    line.end = std::min(content.find_first_of("\r\n", begin), content.size());
    line.next = line.end;
    if (line.next < content.size()) {
        const bool crLf
            = content[line.next] == '\r' && line.next + 1 < content.size() && content[line.next + 1] == '\n';
        line.next += crLf ? 2 : 1;
    }
    classify(content, line);
    return line;
}

std::string_view profileLineEnd(std::string_view content)
{
    const std::size_t start = profileContentStart(content);
    if (start >= content.size())
        return "\r\n";
    const ProfileLine first = profileLineAt(content, start);
    if (first.end == first.next)
        return "\r\n";
    return content.substr(first.end, first.next - first.end);
}

bool isProfileBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1A'; }

std::string_view profileName(std::string_view name) { return trimBlanks(cutAtNul(name)); }

bool profileNamesEqual(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return foldAscii(x) == foldAscii(y); });
}

std::string profileFoldedName(std::string_view name)
{
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), foldAscii);
    return folded;
}

std::string profileWholeReadForm(std::string_view rawValue)
{
    std::string_view value = trimBlanks(cutAtNul(rawValue));
    if (isQuoted(value))
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

std::string profileReadForm(std::string_view rawValue)
{
    std::string value = profileWholeReadForm(rawValue);
    value.resize(std::min(value.size(), maxProfileValue));
    return value;
}

std::string_view profileWriteForm(std::string_view value)
{
    return trimTrailingBlanks(cutAt(value, std::string_view("\r\n\0", 3)));
}

std::string profileStoredForm(std::string_view value)
{
    if (value.empty() || (!isProfileBlank(value.front()) && !isQuoted(value)))
        return std::string(value);
    std::string stored;
    stored.reserve(value.size() + 2);
    stored.append("\"").append(value).append("\"");
    return stored;
}

} // namespace varnel::profile
