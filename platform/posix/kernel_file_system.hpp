#pragma once

#include <sys/stat.h>
#include <sys/statfs.h>

namespace varnel::platform {

// Whether the file open at `descriptor` (an O_PATH descriptor will do),
// which `status` describes, lies on one of the
// kernel's own file systems (proc, sysfs, debugfs, securityfs, cgroup and
// the like), whose "files" are the kernel's state: opening one for writing
// may mean something to the kernel, and nothing there is a log to delete.
// Files on disks pay no extra call: those file systems have no device.
[[nodiscard]] bool onKernelFileSystem(int descriptor, const struct stat& status);

// Whether `fileSystem`, as statfs or fstatfs gave it, is one of those.
[[nodiscard]] bool isKernelFileSystem(const struct statfs& fileSystem);

} // namespace varnel::platform
