#include "app/first_parameter.hpp"

#include <initializer_list>
#include <string>

namespace varnel::app {

namespace {

constexpr std::size_t maxParameterLength = 255;

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Skips the program's own name, the first item of the line.
std::size_t afterProgramName(std::string_view line)
{
    std::size_t pos = 0;
    while (pos < line.size() && isWhiteSpace(line[pos]))
        ++pos;
    if (pos < line.size() && line[pos] == '"') {
        // A quoted path holding blanks is one item; otherwise its tail would
        // be taken for the first parameter and hide a switch after it.
        const auto close = line.find('"', pos + 1);
        pos = close == std::string_view::npos ? line.size() : close + 1;
    }
    while (pos < line.size() && !isWhiteSpace(line[pos]))
        ++pos;
    return pos;
}

struct Parameter {
    std::string text;
    std::size_t end = 0; // where the next one may begin
};

// One parameter from `pos` on: white space skipped, then characters up to
// one below "!", a comma, a "/" that is not its first, the end, or 255.
Parameter parameterFrom(std::string_view commandLine, std::size_t pos)
{
    while (pos < commandLine.size() && isWhiteSpace(commandLine[pos]))
        ++pos;
    Parameter parameter;
    for (; pos < commandLine.size() && parameter.text.size() < maxParameterLength; ++pos) {
        const auto c = static_cast<unsigned char>(commandLine[pos]);
        if (c < '!' || c == ',' || (c == '/' && !parameter.text.empty()))
            break;
        parameter.text += static_cast<char>(c);
    }
    parameter.end = pos;
    return parameter;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

settings::ParameterText fetchFirstParameter(std::string_view commandLine)
{
    return settings::ParameterText(parameterFrom(commandLine, afterProgramName(commandLine)).text);
}

std::string fetchSecondParameter(std::string_view commandLine)
{
    std::size_t pos = parameterFrom(commandLine, afterProgramName(commandLine)).end;
    // A comma ends the first parameter; it does not begin the second.
    while (pos < commandLine.size() && (isWhiteSpace(commandLine[pos]) || commandLine[pos] == ','))
        ++pos;
    return parameterFrom(commandLine, pos).text;
}

bool isExitStatusRequest(std::string_view secondParameter)
{
    return equalsIgnoringCase(secondParameter, "/E") || equalsIgnoringCase(secondParameter, "--exit-status");
}

bool isTestSwitch(const settings::ParameterText& parameter)
{
    return parameter.unpadded() == "/T" || parameter.unpadded() == "/t";
}

namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// One of `words` after "-", "--" or "/", ignoring the case of ASCII letters.
bool isRequestFor(const settings::ParameterText& parameter, std::initializer_list<std::string_view> words)
{
    std::string text(parameter.unpadded());
    for (char& c : text)
        c = lowerAscii(c);
    std::string_view rest(text);
    if (rest.starts_with("--"))
        rest.remove_prefix(2);
    else if (rest.starts_with("-") || rest.starts_with("/"))
        rest.remove_prefix(1);
    else
        return false;
    for (const std::string_view word : words)
        if (rest == word)
            return true;
    return false;
}

} // namespace

bool isHelpRequest(const settings::ParameterText& parameter) { return isRequestFor(parameter, {"help", "h", "?"}); }

bool isVersionRequest(const settings::ParameterText& parameter) { return isRequestFor(parameter, {"version", "v"}); }

bool isCheckRequest(const settings::ParameterText& parameter)
{
    return parameter.unpadded() == "--check" || equalsIgnoringCase(parameter.unpadded(), "/check");
}

bool isAutomaticSwitch(const settings::ParameterText& parameter)
{
    return parameter.unpadded() == "/A" || parameter.unpadded() == "/a";
}

} // namespace varnel::app
