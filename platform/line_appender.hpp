#pragma once

#include "platform/result.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::platform {

// The lines a File appends, the same on every system: buffered, each one
// written whole or not at all, an end mark of other tools written over.
// Each system supplies only writing at an offset, cutting back to a length
// and reading one byte, on its own open file.
class LineAppender {
public:
    explicit LineAppender(std::int64_t sizeAtOpen) : m_sizeAtOpen(sizeAtOpen), m_writeOffset(sizeAtOpen) { }
    LineAppender(const LineAppender&) = delete;
    LineAppender& operator=(const LineAppender&) = delete;
    // A derived class flushes in its own destructor: here its file is gone.
    virtual ~LineAppender() = default;

    // Adds `text` and CR LF, written once the buffer is full or at flush().
    void appendLine(std::string_view text);

    // Usually one write for the whole buffer; after a failure the lines go
    // one by one, so each later line is still tried and lands whole.
    void flush();

    // From now on every line goes to the end of the file as it is at that
    // moment, and a torn line is not cut back: for lines written without the
    // instance lock, where another run may append meanwhile and a write at
    // a remembered offset, or a cut, would destroy its lines.
    void appendAtEndOnly();

    // The first failure since the open, also of lines written earlier.
    [[nodiscard]] Status firstFailure() const { return m_firstFailure; }

protected:
    // Writes some of `bytes` at `offset`: at least one byte, or an error.
    [[nodiscard]] virtual Result<std::size_t> writeAt(std::int64_t offset, std::string_view bytes) = 0;
    // Sets the file's length; a failure leaves nobody to tell.
    virtual void cutTo(std::int64_t length) = 0;
    // The byte at `offset`, when it can be read.
    [[nodiscard]] virtual std::optional<char> byteAt(std::int64_t offset) = 0;
    // Makes every later writeAt go to the end of the file, whatever its
    // offset; false when the system cannot.
    [[nodiscard]] virtual bool writeAtEndFromNowOn() = 0;

private:
    bool writeWhole(std::string_view bytes);
    void cutBackTo(std::int64_t offset);

    std::int64_t m_sizeAtOpen = 0;
    std::int64_t m_writeOffset = 0;
    bool m_endMarkChecked = false;
    bool m_endMarkWrittenOver = false;
    bool m_atEndOnly = false;
    std::string m_buffer;
    Status m_firstFailure;
};

} // namespace varnel::platform
