#include "pass/dated_family.hpp"

#include <algorithm>
#include <utility>

namespace varnel::pass {

namespace {

using Failure = platform::Failure;

std::string keyText(char letter, int n, std::string_view value)
{
    return std::string(1, letter) + std::to_string(n) + "=" + std::string(value) + " in [Dated]";
}

// "1" switches on, empty or "0" leaves off; anything else is refused rather
// than guessed.
platform::Result<bool, Failure> switchValue(char letter, int n, std::string_view text)
{
    if (text.empty() || text == "0")
        return false;
    if (text == "1")
        return true;
    return Failure{keyText(letter, n, text) + " is neither 0 nor 1"};
}

} // namespace

platform::Result<DatedFamilyPlan, Failure> planDatedFamily(
    int n, std::int64_t style, const settings::DatedFamily& keys, const platform::Clock& clock)
{
    const std::int64_t age = keys.age.value_or(style);
    if (age < 1 || age > longestAge)
        return Failure{"D" + std::to_string(n) + " in [Dated] is " + std::to_string(age) + ": an age is 1 to "
            + std::to_string(longestAge) + " days"};
    const std::string_view patternText = keys.pattern.unpadded();
    if (keys.patternWasCut)
        return Failure{"P" + std::to_string(n) + " in [Dated] is longer than "
            + std::to_string(settings::DatedPatternText::width) + " characters"};
    auto pattern = DatedPattern::parse(patternText);
    if (!pattern)
        return Failure{keyText('P', n, patternText) + " " + pattern.error().reason};
    const auto allOlder = switchValue('A', n, keys.allOlder.unpadded());
    if (!allOlder)
        return allOlder.error();
    const auto utcDays = switchValue('U', n, keys.utcDays.unpadded());
    if (!utcDays)
        return utcDays.error();
    const CalendarDate day
        = daysBefore(today(clock, *utcDays ? DayCount::utc : DayCount::local), static_cast<int>(age));
    return DatedFamilyPlan{day, std::move(*pattern), *allOlder};
}

FamilyFolder familyFolder(std::string_view configuredName)
{
    const std::size_t separator = configuredName.find_last_of("\\/");
    if (separator == std::string_view::npos)
        return {"", "", std::string(configuredName)};
    // The root folder keeps its separator: "/" is a folder, "" is not.
    const std::string_view folder = configuredName.substr(0, separator == 0 ? 1 : separator);
    return {std::string(folder), std::string(configuredName.substr(0, separator + 1)),
        std::string(configuredName.substr(separator + 1))};
}

std::vector<std::string> olderFamilyNames(
    const std::vector<std::string>& listing, std::string_view namePrefix, const DatedPattern& pattern, CalendarDate day)
{
    std::vector<std::pair<CalendarDate, std::string>> older;
    for (const std::string& name : listing) {
        if (!std::string_view(name).starts_with(namePrefix))
            continue;
        const auto date = pattern.dateOf(std::string_view(name).substr(namePrefix.size()));
        if (date && *date < day)
            older.emplace_back(*date, name);
    }
    std::sort(older.begin(), older.end());
    std::vector<std::string> names;
    names.reserve(older.size());
    for (auto& entry : older)
        names.push_back(std::move(entry.second));
    return names;
}

} // namespace varnel::pass
