#pragma once

#include "platform/file.hpp"
#include "platform/owned.hpp"

#include <windows.h>

namespace varnel::platform {

// A Windows handle's part in Owned. Both INVALID_HANDLE_VALUE (from
// CreateFile) and null (from most other calls) mean no handle.
struct Handles {
    using Value = HANDLE;
    static inline const HANDLE empty = INVALID_HANDLE_VALUE;
    [[nodiscard]] static bool isOpen(HANDLE handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }
    [[nodiscard]] static Status close(HANDLE handle)
    {
        if (!CloseHandle(handle))
            return SystemError::fromCode(static_cast<int>(GetLastError()));
        return {};
    }
};

// A Windows handle, closed when the object goes away: the one owner of
// handles in the Windows layer.
using OwnedHandle = Owned<Handles>;

// The identity of the file `information` describes: its volume and index.
FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& information);

} // namespace varnel::platform
