#include "pass/metrics.hpp"

#include <cstdint>

namespace varnel::pass {

namespace {

void addGauge(std::string& text, const char* name, const char* help)
{
    text += "# HELP ";
    text += name;
    text += ' ';
    text += help;
    text += "\n# TYPE ";
    text += name;
    text += " gauge\n";
}

void addSample(std::string& text, const char* name, std::int64_t value, const std::string& labels = {})
{
    text += name;
    text += labels;
    text += ' ';
    text += std::to_string(value);
    text += '\n';
}

// The length of the UTF-8 sequence starting at `at`, or 0 when none does.
std::size_t utf8Length(const std::string_view text, std::size_t at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = byte < 0x80 ? 1
        : (byte >> 5) == 0x6               ? 2
        : (byte >> 4) == 0xE               ? 3
        : (byte >> 3) == 0x1E              ? 4
                                           : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 0;
    return length;
}

// A label value as the format takes it: backslash, quote and line end
// escaped, and UTF-8 only, so a name in another encoding cannot spoil the
// whole file for the collector (such a byte shows as "?").
std::string labelValue(std::string_view text)
{
    std::string value;
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '\\' || c == '"') {
            value += '\\';
            value += c;
        } else if (c == '\n') {
            value += "\\n";
        } else if (const std::size_t length = utf8Length(text, at); length > 1) {
            value.append(text.substr(at, length));
            at += length;
            continue;
        } else {
            value += length == 1 ? c : '?';
        }
        ++at;
    }
    return value;
}

std::string definitionLabels(int n, const settings::FileDefinition& definition)
{
    const std::string letter = definition.statusLetter == ' ' ? "" : std::string(1, definition.statusLetter);
    return "{definition=\"" + std::to_string(n) + "\",name=\"" + labelValue(definition.name.unpadded()) + "\",letter=\""
        + labelValue(letter) + "\"}";
}

} // namespace

std::string metricsText(const MetricsInput& input)
{
    std::string text;
    addGauge(text, "varnel_last_run_timestamp_seconds", "When the last run ended, in seconds since 1970 (UTC).");
    addSample(text, "varnel_last_run_timestamp_seconds", input.endedAt);
    addGauge(text, "varnel_last_run_success", "1 when the last run handled every definition as configured, else 0.");
    addSample(text, "varnel_last_run_success", input.status == ExitStatus::handled ? 1 : 0);
    addGauge(text, "varnel_last_run_exit_status",
        "The status the last run ends with under /E: 0 handled, 1 a definition not handled, 2 no run log, 3 "
        "settings not readable.");
    addSample(text, "varnel_last_run_exit_status", static_cast<int>(input.status));
    addGauge(text, "varnel_last_run_deleted_files", "Files the last run deleted.");
    addSample(text, "varnel_last_run_deleted_files", input.outcome.filesDeleted);
    addGauge(text, "varnel_last_run_trimmed_files", "Held files the last run trimmed.");
    addSample(text, "varnel_last_run_trimmed_files", input.outcome.filesTrimmed);
    addGauge(text, "varnel_last_run_freed_bytes", "Bytes the last run's deletions and trims freed.");
    addSample(text, "varnel_last_run_freed_bytes", input.outcome.bytesFreed);
    addGauge(text, "varnel_definition_size_bytes", "Size of each definition's file as the last run found it.");
    for (int n = 1; n <= input.visited; ++n)
        addSample(text, "varnel_definition_size_bytes", input.values.definition(n).currentSize,
            definitionLabels(n, input.values.definition(n)));
    addGauge(text, "varnel_definition_limit_bytes", "Size limit of each definition in the last run.");
    for (int n = 1; n <= input.visited; ++n)
        addSample(text, "varnel_definition_limit_bytes", input.values.definition(n).sizeLimit,
            definitionLabels(n, input.values.definition(n)));
    return text;
}

} // namespace varnel::pass
