#pragma once

#include <cstdint>

namespace varnel::pass {

// What the check pass saw of one definition's file.
struct FileSeen {
    bool opened = false; // the file could be opened and measured
    std::int64_t size = 0; // its size, when opened
    std::int64_t sizeLimit = 0; // the definition's limit (0 for a dated one)
    bool deleted = false; // it was really deleted
    bool trimmed = false; // its oldest lines were trimmed away
};

// The status letter of a definition: "T" when the file was trimmed, "N"
// when the file could not be opened (nor trimmed), "D" when it was deleted, "O" when it is below its limit, and blank
// for a file at its limit, over it in a test run, or whose deletion failed.
[[nodiscard]] char statusLetter(const FileSeen& seen);

} // namespace varnel::pass
