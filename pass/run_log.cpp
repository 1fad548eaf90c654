#include "pass/run_log.hpp"

#include "platform/console.hpp"
#include "platform/shown_path.hpp"
#include "settings/settings.hpp"

namespace varnel::pass {

namespace {

void appendTwoDigits(std::string& text, int value)
{
    text += static_cast<char>('0' + value / 10 % 10);
    text += static_cast<char>('0' + value % 10);
}

std::string creationLine(std::string_view path) { return std::string(creationLineStart).append(path); }

std::string restartLine(std::string_view path, std::int64_t sizeLimit)
{
    return creationLine(path) + " (size limit: " + std::to_string(sizeLimit) + " bytes)";
}

} // namespace

// A start without its block would leave no trace at all: a scheduled run's
// mail shows this line instead.
void RunLog::sayNoRunLog(std::string_view reason)
{
    m_blockLost = true;
    platform::printErrorLine(
        std::string("Varnel: no run log at this start: ").append(reason), platform::LineKind::noRunLog);
}

std::string headerLine(const platform::LocalDateTime& moment)
{
    std::string line = "# ";
    line += moment.day < 10 ? ' ' : static_cast<char>('0' + moment.day / 10 % 10);
    line += static_cast<char>('0' + moment.day % 10);
    line += '/';
    appendTwoDigits(line, moment.month);
    line += '/';
    appendTwoDigits(line, moment.year / 100);
    appendTwoDigits(line, moment.year);
    line += " - ";
    appendTwoDigits(line, moment.hour);
    line += ':';
    appendTwoDigits(line, moment.minute);
    line += ':';
    appendTwoDigits(line, moment.second);
    line += headerLegend;
    return line;
}

RunLog::RunLog(const platform::Clock& clock) : m_clock(clock) { }

void RunLog::open(const settings::ProgramValues& values)
{
    m_runLogLine.store(headerLine(m_clock.now()));
    m_block.assign(1, std::string(m_runLogLine.unpadded()));
    openFile(values);
    // Without a file the block is still told whole, to whoever asks.
    if (m_block.size() == 1)
        m_block.emplace_back(separatorLine);
}

void RunLog::openFile(const settings::ProgramValues& values)
{
    if (values.runLogPathWasCut) {
        sayNoRunLog("the path in L of [Log] is longer than 40 characters");
        return;
    }
    const std::string_view path = values.runLogPath.unpadded();
    // Another start of the program at the same moment writes its block first.
    m_instanceLock = platform::InstanceLock::acquire(path, instanceWait);
    if (!m_instanceLock.held() && m_instanceLock.reason().empty())
        platform::printErrorLine("Varnel: another start of Varnel is still using " + platform::shownPath(path)
            + "; going on without waiting for it");
    else if (!m_instanceLock.held())
        platform::printErrorLine("Varnel: going on without waiting for other starts using " + platform::shownPath(path)
            + ": " + m_instanceLock.reason());
    m_path = path;
    openAt(path, values.runLogSizeLimit);
}

void RunLog::openAt(std::string_view path, std::int64_t sizeLimit)
{
    auto opened = platform::File::openUnshared(path, platform::Links::followTrusted);
    if (!opened) {
        // Replacing a log that another program holds would empty it the
        // moment that program lets go; this start's lines are lost instead.
        if (opened.error().isHeldByOtherProcess()) {
            sayNoRunLog(platform::shownPath(path) + " is held open by another program");
            return;
        }
        // Nor when nobody can tell whether another program holds it.
        if (opened.error().kind == platform::SystemError::Kind::holdersUnknown) {
            sayNoRunLog(
                "cannot open " + platform::shownPath(path) + " for writing: " + platform::errorText(opened.error()));
            return;
        }
        createAndOpen(path, opened.error());
        writeOpeningLines(creationLine(path));
        return;
    }
    m_file = std::move(*opened);
    if (m_file->size() > sizeLimit) {
        // Deleted and created anew, so a hard link to the old log keeps it.
        // Closed without a commit: the file is deleted next.
        (void)m_file->close(platform::CloseMode::plain);
        m_file.reset();
        createAndOpen(path, {});
        writeOpeningLines(restartLine(path, sizeLimit));
        return;
    }
    writeOpeningLines({});
}

// The header (already in the run-log line), the separator and any creation
// or restart line, written together before the pass begins.
void RunLog::writeOpeningLines(std::string_view creationOrRestart)
{
    if (!m_file)
        return;
    // Without the lock another start may be writing its block now.
    if (!m_instanceLock.held())
        m_file->appendAtEndOnly();
    m_file->appendLine(m_runLogLine.unpadded());
    bufferLine(separatorLine);
    if (!creationOrRestart.empty())
        bufferLine(creationOrRestart);
    m_file->writeLines();
}

bool RunLog::appendReportLine(std::string_view text)
{
    appendLine(text);
    return m_file.has_value();
}

void RunLog::createAndOpen(std::string_view path, std::optional<platform::SystemError> openFailure)
{
    if (const auto created = platform::createOrReplace(path); !created) {
        // A file that is there but may not be written fails both ways; the
        // open's reason is the one that tells the user what to mend.
        const bool fileIsThere = openFailure && !platform::isMissingFile(*openFailure);
        sayNoRunLog(fileIsThere
                ? "cannot open " + platform::shownPath(path) + " for writing: " + platform::errorText(*openFailure)
                : "cannot create " + platform::shownPath(path) + ": " + platform::errorText(created.error()));
        return;
    }
    auto opened = platform::File::openUnshared(path, platform::Links::followTrusted);
    if (!opened) {
        sayNoRunLog("cannot open " + platform::shownPath(path) + ": " + platform::errorText(opened.error()));
        return;
    }
    m_file = std::move(*opened);
}

void RunLog::appendLine(std::string_view text)
{
    bufferLine(text);
    // Written at once: a kill during the pass then loses no line of a
    // definition already settled.
    if (m_file)
        m_file->writeLines();
}

void RunLog::bufferLine(std::string_view text)
{
    m_runLogLine.store(text);
    m_block.emplace_back(m_runLogLine.unpadded());
    if (m_file)
        m_file->appendLine(m_runLogLine.unpadded());
}

void RunLog::close()
{
    appendLine(separatorLine);
    if (m_file) {
        if (const auto closed = m_file->close(platform::CloseMode::commitToDevice); !closed) {
            m_blockLost = true;
            platform::printErrorLine("Varnel: lines of this start are missing from the run log "
                    + platform::shownPath(m_path) + ": " + platform::errorText(closed.error()),
                platform::LineKind::noRunLog);
        }
        m_file.reset();
    }
    m_instanceLock = {};
}

} // namespace varnel::pass
