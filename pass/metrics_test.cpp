/*
 * Checks the text that metricsText builds, once in full and once by a few telling lines. Each test
 * fills a settings table and a RunOutcome by hand and passes them in a MetricsInput, so no pass
 * runs and no clock is read. The input holds both by reference, which is why they are locals that
 * live beyond the call. The first test fixes wording, order and label escaping together; the
 * second takes its status from exitStatusOf, tying that function's choice to the reported numbers.
 */
#include "pass/metrics.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnel::pass {
namespace {

TEST(Metrics, OneRunInThePrometheusTextFormat)
{
    settings::ProgramValues values;
    values.definition(1).name.store("/var/log/app.log");
    values.definition(1).currentSize = 800;
    values.definition(1).sizeLimit = 500;
    values.definition(1).statusLetter = 'D';
    values.definition(2).name.store("a \"q\"\\b\nc\xff.log");
    values.definition(2).sizeLimit = 100;
    // A blank status letter comes out as an empty label value, not as a space.
    values.definition(2).statusLetter = ' ';
    // Named, yet absent from the expected text: visited is 2, and that number decides which
    // definitions are listed, not whether a name is stored.
    values.definition(3).name.store("not visited");
    RunOutcome outcome;
    outcome.filesDeleted = 1;
    outcome.bytesFreed = 800;
    const std::string text = metricsText({outcome, ExitStatus::handled, 1767225600, values, 2});
    EXPECT_EQ(text,
        "# HELP varnel_last_run_timestamp_seconds When the last run ended, in seconds since 1970 (UTC).\n"
        "# TYPE varnel_last_run_timestamp_seconds gauge\n"
        "varnel_last_run_timestamp_seconds 1767225600\n"
        "# HELP varnel_last_run_success 1 when the last run handled every definition as configured, else 0.\n"
        "# TYPE varnel_last_run_success gauge\n"
        "varnel_last_run_success 1\n"
        "# HELP varnel_last_run_exit_status The status the last run ends with under /E: 0 handled, 1 a definition "
        "not handled, 2 no run log, 3 settings not readable.\n"
        "# TYPE varnel_last_run_exit_status gauge\n"
        "varnel_last_run_exit_status 0\n"
        "# HELP varnel_last_run_deleted_files Files the last run deleted.\n"
        "# TYPE varnel_last_run_deleted_files gauge\n"
        "varnel_last_run_deleted_files 1\n"
        "# HELP varnel_last_run_trimmed_files Held files the last run trimmed.\n"
        "# TYPE varnel_last_run_trimmed_files gauge\n"
        "varnel_last_run_trimmed_files 0\n"
        "# HELP varnel_last_run_freed_bytes Bytes the last run's deletions and trims freed.\n"
        "# TYPE varnel_last_run_freed_bytes gauge\n"
        "varnel_last_run_freed_bytes 800\n"
        "# HELP varnel_definition_size_bytes Size of each definition's file as the last run found it.\n"
        "# TYPE varnel_definition_size_bytes gauge\n"
        "varnel_definition_size_bytes{definition=\"1\",name=\"/var/log/app.log\",letter=\"D\"} 800\n"
        "varnel_definition_size_bytes{definition=\"2\",name=\"a \\\"q\\\"\\\\b\\nc?.log\",letter=\"\"} 0\n"
        "# HELP varnel_definition_limit_bytes Size limit of each definition in the last run.\n"
        "# TYPE varnel_definition_limit_bytes gauge\n"
        "varnel_definition_limit_bytes{definition=\"1\",name=\"/var/log/app.log\",letter=\"D\"} 500\n"
        "varnel_definition_limit_bytes{definition=\"2\",name=\"a \\\"q\\\"\\\\b\\nc?.log\",letter=\"\"} 100\n");
}

TEST(Metrics, ARunThatCouldNotDoItsJobSaysSo)
{
    const settings::ProgramValues values;
    RunOutcome outcome;
    outcome.noRunLog = true;
    const std::string text = metricsText({outcome, exitStatusOf(outcome), 0, values, 0});
    // The leading line break ties the match to a sample line, since the HELP and TYPE lines hold
    // the same name further in; the trailing one makes the value 0 and not merely begin with it.
    EXPECT_NE(text.find("\nvarnel_last_run_success 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nvarnel_last_run_exit_status 2\n"), std::string::npos) << text;
    // With visited at 0 there must be no labelled sample.
    EXPECT_EQ(text.find("{definition="), std::string::npos) << text;
}

} // namespace
} // namespace varnel::pass
