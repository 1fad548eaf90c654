#include "platform/line_appender.hpp"

namespace varnel::platform {

namespace {

// Other tools end text files with this byte; the first new line replaces it.
constexpr char endOfFileMark = 0x1A;
constexpr std::size_t bufferLimit = 8192;

} // namespace

void LineAppender::appendAtEndOnly()
{
    flush();
    // Another run's lines may follow an end mark by now: it stays.
    m_endMarkChecked = true;
    m_atEndOnly = writeAtEndFromNowOn();
}

void LineAppender::appendLine(std::string_view text)
{
    if (!m_endMarkChecked) {
        m_endMarkChecked = true;
        if (m_writeOffset > 0 && byteAt(m_writeOffset - 1) == endOfFileMark) {
            --m_writeOffset;
            m_endMarkWrittenOver = true;
        }
    }
    m_buffer.append(text);
    m_buffer.append("\r\n");
    if (m_buffer.size() >= bufferLimit)
        flush();
}

// The buffer keeps its room: a run log is written a line at a time.
void LineAppender::flush()
{
    const std::string_view pending = m_buffer;
    if (!pending.empty() && !writeWhole(pending)) {
        for (std::size_t begin = 0; begin < pending.size();) {
            const std::size_t end = pending.find("\r\n", begin) + 2;
            writeWhole(pending.substr(begin, end - begin));
            begin = end;
        }
    }
    m_buffer.clear();
}

// Writes `bytes` at the write offset, all of them or, after a failure,
// none: what a short write left is cut off again.
bool LineAppender::writeWhole(std::string_view bytes)
{
    const std::int64_t start = m_writeOffset;
    while (!bytes.empty()) {
        const Result<std::size_t> written = writeAt(m_writeOffset, bytes);
        if (!written) {
            if (m_firstFailure)
                m_firstFailure = written.error();
            cutBackTo(start);
            return false;
        }
        m_writeOffset += static_cast<std::int64_t>(*written);
        bytes.remove_prefix(*written);
    }
    return true;
}

void LineAppender::cutBackTo(std::int64_t offset)
{
    // What follows the torn line may be another run's by now.
    if (m_writeOffset == offset || m_atEndOnly)
        return;
    // Never below the content found at the open: an end mark that the torn
    // line had written over is put back.
    const bool atEndMark = m_endMarkWrittenOver && offset == m_sizeAtOpen - 1;
    cutTo(atEndMark ? m_sizeAtOpen : offset);
    if (atEndMark)
        (void)writeAt(offset, std::string_view(&endOfFileMark, 1));
    m_writeOffset = offset;
}

} // namespace varnel::platform
