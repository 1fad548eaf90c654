#pragma once

#include "settings/fixed_text.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::settings {

inline constexpr int definitionCount = 15;

// Field widths, stated once.
using NameText = FixedText<100>;
using NumberInUseText = FixedText<20>;
using RunLogPathText = FixedText<40>;
using ParameterText = FixedText<20>;
using ProbedPathText = FixedText<128>;
using StyleDescriptionText = FixedText<10>;
using MaximizeText = FixedText<20>;
using DatedPatternText = FixedText<100>;
using DatedSwitchText = FixedText<20>;

// The name form of the plain daily logs: eight digits and ".log".
inline constexpr std::string_view standardDatedPattern = "%Y%m%d.log";

// From section `Dated`: how a dated definition's family of daily logs is
// named and kept; read, never written back. The defaults probe one file, the
// daily log of the style's day, as a definition without these keys does.
struct DatedFamily {
    // From `D`n: the age in days, as the whole-number reading gives it;
    // nothing when the key is absent or empty (the style's days count).
    std::optional<std::int64_t> age;
    // From `P`n: the form after the configured name.
    DatedPatternText pattern{standardDatedPattern};
    bool patternWasCut = false; // a cut pattern is some other pattern: refused
    // From `A`n and `U`n: "1" switches on, empty or "0" leaves off.
    DatedSwitchText allOlder;
    DatedSwitchText utcDays;
};
using MetricsPathText = FixedText<260>;

// One slot of the file-definition table. Sizes and the values read from `S`
// and `Y` keys are 64-bit, so files of 2 GiB and more keep their real size.
struct FileDefinition {
    NameText name;
    NameText baseName;
    std::int64_t sizeLimit = 0;
    std::int64_t style = 0;
    std::int64_t currentSize = 0;
    // From `T`n: what a trim keeps of a held log; read, never written back.
    std::int64_t trimKeep = 0;
    // The `T`n text as written when it does not read as written ("10M"
    // would read as 10): such a value is never used; empty otherwise.
    std::string trimKeepRefused;
    // From `K`n=1: a trim frees the oldest blocks in place, and the size that
    // counts is the space the file takes on disk; read, never written back.
    bool trimInPlace = false;
    DatedFamily dated;
    char statusLetter = ' ';
    // Set when the configured name was longer than its field: such a name
    // would name some other file, so the pass never opens it.
    bool nameWasCut = false;
};

// Styles 1, 2 and 3 probe the daily log of that many days ago.
[[nodiscard]] inline bool isDatedStyle(std::int64_t style) { return style >= 1 && style <= 3; }

// The values of the window's editor; never loaded from or written to the
// settings file themselves.
struct EditorValues {
    std::int32_t selectedDefinition = 0;
    std::int32_t style = 0;
    StyleDescriptionText styleDescription;
    NameText path;
    std::int64_t sizeLimit = 0;
    std::int32_t number = 0;
};

// Every program-wide value, owned once by the application and passed by
// reference to what needs it.
struct ProgramValues {
    std::array<FileDefinition, definitionCount> definitions;
    NumberInUseText numberInUse;
    // Set while the number in use holds a cut value as read; such a value is
    // left in the file as it stood rather than written back cut.
    bool numberInUseWasCut = false;
    RunLogPathText runLogPath;
    std::int64_t runLogSizeLimit = 0;
    // Set when the configured run-log path was longer than its field.
    bool runLogPathWasCut = false;

    ParameterText firstParameter;
    std::int32_t deletedCount = 0;
    ProbedPathText probedPath;

    EditorValues editor;

    // Slot n, counted from 1 as the window and the keys count.
    [[nodiscard]] FileDefinition& definition(int n) { return definitions.at(static_cast<std::size_t>(n - 1)); }
    const FileDefinition& definition(int n) const { return definitions.at(static_cast<std::size_t>(n - 1)); }
};

} // namespace varnel::settings
