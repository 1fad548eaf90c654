/*
 * Forwards a File's calls to the OpenFile it owns, which buffers and writes. Once close() or a
 * move has left the handle null, appends and flushes do nothing and close() reports success.
 */
#include "platform/file.hpp"

#include "platform/open_file.hpp"

namespace varnel::platform {

File::File(std::unique_ptr<OpenFile> handle, std::int64_t size, FileIdentity identity)
    : m_handle(std::move(handle)), m_size(size), m_identity(identity)
{
}

File::File(File&& other) noexcept = default;
File& File::operator=(File&& other) noexcept = default;
// Defaulted here because deleting through the unique_ptr needs the complete OpenFile type.
File::~File() = default;

void File::appendLine(std::string_view text)
{
    if (m_handle)
        m_handle->appendLine(text);
}

void File::appendAtEndOnly()
{
    if (m_handle)
        m_handle->appendAtEndOnly();
}

void File::writeLines()
{
    if (m_handle)
        m_handle->flush();
}

Status File::close(CloseMode mode)
{
    if (!m_handle)
        return {};
    // Moved out first, so the File counts as closed whatever fails below.
    const std::unique_ptr<OpenFile> handle = std::move(m_handle);
    handle->flush();
    Status result = handle->firstFailure();
    if (mode == CloseMode::commitToDevice) {
        // An earlier failure is kept over the commit's, and closeHandle() still runs after either.
        if (const Status committed = handle->commitToDevice(); !committed && result)
            result = committed;
    }
    const Status closed = handle->closeHandle();
    return result ? closed : result;
}

} // namespace varnel::platform
