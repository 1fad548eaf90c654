#pragma once

#include "pass/check_pass.hpp"
#include "platform/file.hpp"
#include "platform/trim.hpp"
#include "settings/values.hpp"

#include <cstdint>
#include <string_view>

namespace varnel::pass {

// Whether definition `definition` asks that its log be trimmed rather than
// deleted: a keep size above 0 and below its limit that reads as written, a
// plain (not dated) definition, and a run that deletes.
[[nodiscard]] bool trimWanted(const settings::FileDefinition& definition, DeleteMode mode);

// Whether the definition's file must be left whole whatever its size: its
// `T`n value does not read as written, so what it asked to keep is unknown.
[[nodiscard]] bool keepUnknown(const settings::FileDefinition& definition);

// How the definition's trims get rid of the oldest blocks: removed, or with
// `K`n=1 freed in place.
[[nodiscard]] platform::TrimWay trimWay(const settings::FileDefinition& definition);

// What became of a file the size probe could not open.
struct UnopenedFileOutcome {
    bool trimmed = false;
    std::int64_t sizeBefore = 0; // measured before the trim; 0 unless trimmed
    std::int64_t sizeAfter = 0; // right after the trim; 0 unless trimmed
    bool withinLimit = false; // a held file that a trim found within its limit: nothing to do
    bool explained = false; // a line on standard error has said why the file stays
};

// A file the size probe could not open: trimmed when the definition asks
// for it, it is over its limit and nothing rules a trim out; otherwise it
// stays as it is ("N"), and a trim ruled out for a file over its limit says
// why in one line on standard error. A held file that is not trimmed is
// named with its holders in one more line; one of which nobody can tell
// whether it is held says so.
[[nodiscard]] UnopenedFileOutcome settleUnopenedFile(
    const settings::FileDefinition& definition, std::string_view probedPath, DeleteMode mode, Holding holding);

// A file the probe opened and found over its limit, whose definition asks
// for a trim: trimmed, keeping its newest lines, not deleted (whoever writes
// it opens it only to write a line). A trim ruled out leaves it whole and
// says why in one line on standard error. The file is closed either way.
[[nodiscard]] platform::TrimOutcome trimOpenedFile(
    const settings::FileDefinition& definition, std::string_view probedPath, platform::File file);

} // namespace varnel::pass
