#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnel::platform {

// How a trim gets rid of a log's oldest blocks.
enum class TrimWay {
    removeBlocks, // removed: the file gets shorter
    freeInPlace, // freed where they are: the file keeps its length, its head reads as zeros
};

// What trimming a log that another process holds open came to.
struct TrimOutcome {
    enum class Kind {
        trimmed, // its oldest lines are gone, the newest kept
        withinLimit, // not larger than its limit: nothing to do
        refused, // left as it was; `reason` says why
    };
    Kind kind = Kind::refused;
    std::int64_t sizeBefore = 0; // measured before the trim (also when refused, once measured)
    std::int64_t sizeAfter = 0; // right after the trim, before any later append
    std::string reason;
};

// Shrinks the file at `name`, held open by another process, when it is
// larger than `sizeLimit`: its oldest whole blocks are removed in place so
// that between `keepBytes` and `keepBytes` plus one block of its newest bytes
// remain. Before they go, the piece of a line that will open the file is
// overwritten by a whole marker line (with the lines after it where the
// piece is shorter than the marker), so the file never begins with a piece
// of a line. Done only where every other process writes the file in append
// mode, nobody maps it, and the file system removes blocks in place;
// otherwise the file is left as it was and refused says why. While it acts,
// a run holds a lock named after the file, and measures it afresh once it
// has it: another run may have trimmed it meanwhile. A system without such
// a call refuses every trim.
//
// With TrimWay::freeInPlace the oldest blocks are freed in place instead
// (a hole): the file keeps its length, so every reader's offset stays valid,
// and the size measured against the limit, before and after, is the space
// the file takes on disk.
[[nodiscard]] TrimOutcome trimHeldFile(
    std::string_view name, std::int64_t sizeLimit, std::int64_t keepBytes, TrimWay way = TrimWay::removeBlocks);

} // namespace varnel::platform
