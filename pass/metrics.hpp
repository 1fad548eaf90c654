#pragma once

#include "pass/run_outcome.hpp"
#include "settings/values.hpp"

#include <cstdint>
#include <string>

namespace varnel::pass {

// What one run's metrics are made of.
struct MetricsInput {
    const RunOutcome& outcome;
    ExitStatus status; // as the run would end with /E
    std::int64_t endedAt = 0; // seconds since 1970-01-01 UTC
    const settings::ProgramValues& values; // the table as the pass left it
    int visited = 0; // definitions 1 to this were visited
};

// The run's outcome in the Prometheus text format, as the node exporter's
// and windows_exporter's textfile collectors read it: when it ended and
// whether it could do its job, what it deleted, trimmed and freed, and per
// visited definition its size and limit, labelled with its number, name
// and letter. Every name starts with "varnel_" and carries its unit; none
// is a counter, since each file tells one run.
[[nodiscard]] std::string metricsText(const MetricsInput& input);

} // namespace varnel::pass
