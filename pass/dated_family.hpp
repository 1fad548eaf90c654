#pragma once

#include "pass/calendar.hpp"
#include "pass/dated_pattern.hpp"
#include "platform/clock.hpp"
#include "platform/result.hpp"
#include "settings/values.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace varnel::pass {

// The longest age in days a dated definition may be given: ten years.
inline constexpr std::int64_t longestAge = 3650;

// What a dated definition's keys of section `Dated` ask for: which day's
// file it probes, under which name form, and whether the older files of the
// family go too.
struct DatedFamilyPlan {
    CalendarDate day; // of the file probed: the age's day before today
    DatedPattern pattern;
    bool allOlder = false;
};

// The plan of dated definition `n` with `style` from its keys, counted on
// `clock`; or why its keys cannot be followed (an age out of range, a
// pattern that is none, a switch that is neither 0 nor 1), in words that
// name the key. Absent keys give the plain daily log of the style's day.
[[nodiscard]] platform::Result<DatedFamilyPlan, platform::Failure> planDatedFamily(
    int n, std::int64_t style, const settings::DatedFamily& keys, const platform::Clock& clock);

// Where a family lives: the folder of its configured name, and what each of
// its file names starts with.
struct FamilyFolder {
    std::string folder; // as written, without its last separator; empty for the current folder
    std::string folderPrefix; // the configured name up to and including its last separator
    std::string namePrefix; // what follows it
};

// The folder and name start of `configuredName`; a backslash and a slash
// both end a folder's name, on every system.
[[nodiscard]] FamilyFolder familyFolder(std::string_view configuredName);

// The names among `listing` that are exactly `namePrefix` followed by a name
// of `pattern` dated before `day`, oldest first. The file of `day` itself
// is the probed one, not among them.
[[nodiscard]] std::vector<std::string> olderFamilyNames(const std::vector<std::string>& listing,
    std::string_view namePrefix, const DatedPattern& pattern, CalendarDate day);

} // namespace varnel::pass
