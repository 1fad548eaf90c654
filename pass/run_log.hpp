#pragma once

#include "platform/clock.hpp"
#include "platform/file.hpp"
#include "platform/instance_lock.hpp"
#include "settings/fixed_text.hpp"
#include "settings/values.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::pass {

// The one 80-character buffer behind every run-log write.
using RunLogLine = settings::FixedText<80>;

inline constexpr std::string_view headerLegend = "     (C=Created, D=Deleted, N=Not found, O=OK)";
inline constexpr std::string_view separatorLine
    = "---------------------------------------------------------------------";
inline constexpr std::string_view creationLineStart = "C - Logfile: ";

// How long a start waits for another one using the same run log; a whole
// check pass takes a small part of it.
inline constexpr std::chrono::milliseconds instanceWait{5000};

// The 69-character header: "# ", the date as day (blank-padded), two-digit
// month and four-digit year, " - ", the time hh:mm:ss, the legend.
[[nodiscard]] std::string headerLine(const platform::LocalDateTime& moment);

// The program's own report file, one block of lines per start. Nothing that
// goes wrong with it is shown or stops the program; its lines are then lost.
class RunLog {
public:
    explicit RunLog(const platform::Clock& clock);

    // Opens, creates or restarts the run log at the run-log path and writes
    // the header, the separator and any creation or restart line. Waits (a
    // bounded time) for another start using the same run log to close it. A
    // file held by another program is left alone, not replaced; a path that
    // was cut on reading names another file, so that start has no run log.
    // A start without a run log says why on standard error.
    void open(const settings::ProgramValues& values);

    // Stores `text` into the run-log line (cut or padded to 80) and appends
    // it, written to the file before this returns.
    void appendLine(std::string_view text);

    // As appendLine; false when the line reached no run log (none is open).
    [[nodiscard]] bool appendReportLine(std::string_view text);

    // Appends the closing separator and closes, committing the file to disk.
    void close();

    [[nodiscard]] bool isOpen() const { return m_file.has_value(); }
    // Whether this start's block, or part of it, did not reach the run log.
    [[nodiscard]] bool blockLost() const { return m_blockLost; }

    // This start's block as its lines were meant for the run log (each cut
    // to 80 and without trailing blanks), also when it reached no file:
    // the header, the separator, any creation or restart line, the report
    // lines and, after close, the closing separator.
    [[nodiscard]] const std::vector<std::string>& block() const { return m_block; }

private:
    void openFile(const settings::ProgramValues& values);
    void openAt(std::string_view path, std::int64_t sizeLimit);
    // Creates the run log anew; `openFailure` is why the first open failed,
    // when it did.
    void createAndOpen(std::string_view path, std::optional<platform::SystemError> openFailure);
    void writeOpeningLines(std::string_view creationOrRestart);
    void sayNoRunLog(std::string_view reason);
    // Stores `text` into the run-log line and adds it to the file's buffer.
    void bufferLine(std::string_view text);

    const platform::Clock& m_clock;
    RunLogLine m_runLogLine;
    std::optional<platform::File> m_file;
    std::string m_path;
    platform::InstanceLock m_instanceLock;
    bool m_blockLost = false;
    std::vector<std::string> m_block;
};

} // namespace varnel::pass
