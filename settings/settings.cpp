/*
 * Moves settings between the settings file and ProgramValues, with read and write handling key
 * names, defaults and trailing blanks. readSettings fills the values and notes which texts were
 * too long for their fields; writeSettingsBack relies on those notes, so it needs values that
 * readSettings has filled. The mark readSettings leaves behind decides how writeBackConfiguredName
 * writes. The two functions at the end turn the number in use into a start check and a loop bound.
 */
#include "settings/settings.hpp"

#include "settings/number_reading.hpp"

#include <cmath>

namespace varnel::settings {

namespace {

std::string_view withoutTrailingBlanks(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Trailing blanks (kept by quotes) are dropped whenever a field is used, so
// a value longer than its field only by them is the same value, not cut.
bool longerThanItsField(const Key& key, const std::string& value)
{
    return withoutTrailingBlanks(value).size() > key.fieldWidth;
}

} // namespace

Settings::Settings(platform::Profile& profile, std::string fileName)
    : m_profile(profile), m_fileName(std::move(fileName))
{
}

std::string Settings::read(const Key& key, int n)
{
    return m_profile.read(m_fileName, key.section, keyName(key, n), key.defaultValue);
}

std::int64_t Settings::readWholeNumber(const Key& key, int n) { return wholeNumberReading(read(key, n)); }

bool Settings::write(const Key& key, std::string_view value, int n)
{
    // The file keeps its old value and the next start reads that; the
    // window tells the user (an automatic run has nobody to tell).
    if (m_profile.write(m_fileName, key.section, keyName(key, n), withoutTrailingBlanks(value)))
        return true;
    // Stays set through later successful writes until takeWriteFailure clears it, so a caller can
    // make several writes and ask once.
    m_writeFailed = true;
    return false;
}

void Settings::readSettings(ProgramValues& values)
{
    // Must live to the end of the function, so that the reads below and the mark taken after them
    // belong to one version of the file.
    const platform::ProfileReadRun readRun(m_profile);
    const std::string number = read(key::numberInUse);
    values.numberInUse.store(number);
    values.numberInUseWasCut = longerThanItsField(key::numberInUse, number);
    for (int n = 1; n <= definitionCount; ++n) {
        FileDefinition& definition = values.definition(n);
        const std::string name = read(key::definitionName, n);
        definition.name.store(name);
        definition.nameWasCut = longerThanItsField(key::definitionName, name);
        definition.sizeLimit = readWholeNumber(key::definitionSizeLimit, n);
        definition.style = readWholeNumber(key::definitionStyle, n);
        const std::string keep = read(key::trimKeep, n);
        definition.trimKeep = wholeNumberReading(keep);
        // Keeps the text of a value that does not read as written: "10M" gives a trimKeep of 10
        // and is itself kept here.
        definition.trimKeepRefused = wholeNumberAsWritten(keep) ? std::string() : keep;
        definition.trimInPlace = wholeNumberAsWritten(read(key::trimInPlace, n)) == 1;
        readDatedFamily(definition.dated, n);
    }
    const std::string path = read(key::runLogPath);
    values.runLogPath.store(path);
    values.runLogPathWasCut = longerThanItsField(key::runLogPath, path);
    values.runLogSizeLimit = readWholeNumber(key::runLogSizeLimit);
    m_readMark = m_profile.readMark(m_fileName);
    m_unreadable = m_profile.unreadable(m_fileName);
}

void Settings::readDatedFamily(DatedFamily& dated, int n)
{
    const std::string age = read(key::datedAge, n);
    // An empty or all-blank age leaves no age at all, which is not the same as an age of 0. The
    // reset also clears one left by an earlier read.
    dated.age.reset();
    if (!withoutTrailingBlanks(age).empty())
        dated.age = wholeNumberReading(age);
    const std::string pattern = read(key::datedPattern, n);
    dated.pattern.store(pattern);
    dated.patternWasCut = longerThanItsField(key::datedPattern, pattern);
    dated.allOlder.store(read(key::datedAllOlder, n));
    dated.utcDays.store(read(key::datedUtcDays, n));
}

// One failed write does not stop the others; the results are ignored here because m_writeFailed
// carries a failure to the caller.
void Settings::writeSettingsBack(const ProgramValues& values)
{
    if (!values.numberInUseWasCut)
        write(key::numberInUse, values.numberInUse.unpadded());
    for (int n = 1; n <= definitionCount; ++n) {
        const FileDefinition& definition = values.definition(n);
        write(key::definitionSizeLimit, std::to_string(definition.sizeLimit), n);
        write(key::definitionStyle, std::to_string(definition.style), n);
    }
    if (!values.runLogPathWasCut)
        write(key::runLogPath, values.runLogPath.unpadded());
    write(key::runLogSizeLimit, std::to_string(values.runLogSizeLimit));
}

void Settings::writeConfiguredName(int n, std::string_view text) { write(key::definitionName, text, n); }

void Settings::writeBackConfiguredName(int n, std::string_view text)
{
    if (!m_readMark) {
        writeConfiguredName(n, text);
        return;
    }
    const Key& key = key::definitionName;
    (void)m_profile.writeBack(*m_readMark, m_fileName, key.section, keyName(key, n), withoutTrailingBlanks(text));
}

bool numberInUseAccepted(const NumberInUseText& numberInUse)
{
    // 15 passes and 15.5 is refused, although passBound would cut 15.5 down to 15.
    return !(realNumberReading(numberInUse.unpadded()) > 15.0);
}

int passBound(const NumberInUseText& numberInUse)
{
    const double value = std::trunc(realNumberReading(numberInUse.unpadded()));
    // The negated test also catches a value that is not a number, which must not reach the cast
    // below.
    if (!(value >= 1.0))
        return 0;
    // Limited before the cast, since converting a double beyond the range of int is undefined: 2.9
    // gives 2, and 1e20 gives 15.
    return value > definitionCount ? definitionCount : static_cast<int>(value);
}

} // namespace varnel::settings
