#pragma once

#include "pass/check_pass.hpp"
#include "settings/values.hpp"

#include <cstdint>
#include <string_view>

namespace varnel::pass {

// Whether definition `definition` asks that its log be trimmed when it is
// held open: a keep size above 0 and below its limit, a plain (not dated)
// definition, and a run that deletes.
[[nodiscard]] bool trimWanted(const settings::FileDefinition& definition, DeleteMode mode);

// What became of a file the size probe found held by another process.
struct HeldFileOutcome {
    bool trimmed = false;
    std::int64_t sizeBefore = 0; // measured before the trim; 0 unless trimmed
};

// Trims the held file at `probedPath` when the definition asks for it and
// it is over its limit; otherwise it stays as it is ("N"). Either way but
// a trim, standard error gets one line naming who holds it, and a trim that
// was refused one more line saying why.
[[nodiscard]] HeldFileOutcome settleHeldFile(
    const settings::FileDefinition& definition, std::string_view probedPath, DeleteMode mode);

} // namespace varnel::pass
