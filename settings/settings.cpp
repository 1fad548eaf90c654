#include "settings/settings.hpp"

#include "settings/number_reading.hpp"

#include <cmath>

namespace varnel::settings {

namespace {

constexpr std::string_view sectionNumber = "Number";
constexpr std::string_view sectionFiles = "Files";
constexpr std::string_view sectionLog = "Log";

std::string definitionKey(char letter, int n) { return letter + std::to_string(n); }

std::string_view withoutTrailingBlanks(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Trailing blanks (kept by quotes) are dropped whenever a field is used, so
// a value longer than its field only by them is the same value, not cut.
template <typename Field> bool longerThan(const std::string& value)
{
    return withoutTrailingBlanks(value).size() > Field::width;
}

} // namespace

Settings::Settings(platform::Profile& profile, std::string fileName)
    : m_profile(profile), m_fileName(std::move(fileName))
{
}

std::string Settings::readValue(std::string_view section, std::string_view key, std::string_view defaultValue)
{
    return m_profile.read(m_fileName, section, key, defaultValue);
}

void Settings::writeValue(std::string_view section, std::string_view key, std::string_view value)
{
    // A failed write is not reported, nor is it anywhere in the program: the
    // file keeps its old value and the next start reads that.
    (void)m_profile.write(m_fileName, section, key, withoutTrailingBlanks(value));
}

void Settings::readSettings(ProgramValues& values)
{
    const platform::ProfileReadRun readRun(m_profile);
    const std::string number = readValue(sectionNumber, "Number", defaultNumberInUse);
    values.numberInUse.store(number);
    values.numberInUseWasCut = longerThan<NumberInUseText>(number);
    for (int n = 1; n <= definitionCount; ++n) {
        FileDefinition& definition = values.definition(n);
        const std::string name = readValue(sectionFiles, definitionKey('F', n), "");
        definition.name.store(name);
        definition.nameWasCut = longerThan<NameText>(name);
        definition.sizeLimit = wholeNumberReading(readValue(sectionFiles, definitionKey('S', n), ""));
        definition.style = wholeNumberReading(readValue(sectionFiles, definitionKey('Y', n), ""));
    }
    const std::string path = readValue(sectionLog, "L", defaultRunLogPath);
    values.runLogPath.store(path);
    values.runLogPathWasCut = longerThan<RunLogPathText>(path);
    values.runLogSizeLimit = wholeNumberReading(readValue(sectionLog, "S", defaultRunLogSizeLimit));
}

void Settings::writeSettingsBack(const ProgramValues& values)
{
    if (!values.numberInUseWasCut)
        writeValue(sectionNumber, "Number", values.numberInUse.trimmed());
    for (int n = 1; n <= definitionCount; ++n) {
        const FileDefinition& definition = values.definition(n);
        writeValue(sectionFiles, definitionKey('S', n), decimalText(definition.sizeLimit));
        writeValue(sectionFiles, definitionKey('Y', n), decimalText(definition.style));
    }
    if (!values.runLogPathWasCut)
        writeValue(sectionLog, "L", values.runLogPath.trimmed());
    writeValue(sectionLog, "S", decimalText(values.runLogSizeLimit));
}

void Settings::writeConfiguredName(int n, std::string_view text)
{
    writeValue(sectionFiles, definitionKey('F', n), text);
}

bool numberInUseAccepted(const NumberInUseText& numberInUse)
{
    return !(realNumberReading(numberInUse.trimmed()) > 15.0);
}

int passBound(const NumberInUseText& numberInUse)
{
    const double value = std::trunc(realNumberReading(numberInUse.trimmed()));
    if (!(value >= 1.0))
        return 0;
    return value > definitionCount ? definitionCount : static_cast<int>(value);
}

std::string decimalText(std::int64_t value) { return std::to_string(value); }

} // namespace varnel::settings
