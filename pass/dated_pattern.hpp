#pragma once

#include "pass/calendar.hpp"
#include "platform/result.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::pass {

// The form of a daily log's name after its configured name: literal text
// and the fields %Y (four-digit year), %y (two-digit year, read as 2000 to
// 2099), %m and %d (two digits each, leading zeros); %% is a literal "%".
// A year, a month and a day each appear exactly once, and no folder
// separator, so each day names one file of one folder and each such name
// one day.
class DatedPattern {
public:
    // The pattern of `text`, or why it is none ("has no day (%d)").
    [[nodiscard]] static platform::Result<DatedPattern, platform::Failure> parse(std::string_view text);

    // The name's text after the configured name for `date`.
    [[nodiscard]] std::string nameTail(CalendarDate date) const;

    // The date that `tail` names when it is exactly of this form, with digits
    // where the fields are and a real calendar date (no 30 February);
    // nothing otherwise.
    [[nodiscard]] std::optional<CalendarDate> dateOf(std::string_view tail) const;

private:
    enum class Field { literal, fourDigitYear, twoDigitYear, month, day };
    struct Piece {
        Field field = Field::literal;
        std::string text; // of a literal
    };

    DatedPattern() = default;

    std::vector<Piece> m_pieces;
};

} // namespace varnel::pass
