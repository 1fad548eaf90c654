#include "platform/posix/kernel_file_system.hpp"

#include <algorithm>
#include <array>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace varnel::platform {

namespace {

// Not tmpfs: devtmpfs shows as tmpfs, and its device nodes are refused as
// devices before anything looks here.
constexpr std::array kernelFileSystems = {
    static_cast<unsigned long>(PROC_SUPER_MAGIC), static_cast<unsigned long>(SYSFS_MAGIC),
    static_cast<unsigned long>(DEBUGFS_MAGIC), static_cast<unsigned long>(TRACEFS_MAGIC),
    static_cast<unsigned long>(SECURITYFS_MAGIC), static_cast<unsigned long>(CGROUP_SUPER_MAGIC),
    static_cast<unsigned long>(CGROUP2_SUPER_MAGIC), static_cast<unsigned long>(BPF_FS_MAGIC),
    static_cast<unsigned long>(PSTOREFS_MAGIC), static_cast<unsigned long>(EFIVARFS_MAGIC),
    static_cast<unsigned long>(SELINUX_MAGIC), static_cast<unsigned long>(SMACK_MAGIC),
    static_cast<unsigned long>(BINFMTFS_MAGIC), static_cast<unsigned long>(NSFS_MAGIC),
    0x62656570ul, // configfs
    0x65735543ul, // fusectl
};

} // namespace

bool onKernelFileSystem(int descriptor, const struct stat& status)
{
    if (major(status.st_dev) != 0)
        return false;
    struct statfs fileSystem { };
    // A file system that cannot be asked is no proof of a disk.
    return fstatfs(descriptor, &fileSystem) != 0 || isKernelFileSystem(fileSystem);
}

bool isKernelFileSystem(const struct statfs& fileSystem)
{
    const auto type = static_cast<unsigned long>(fileSystem.f_type);
    return std::find(kernelFileSystems.begin(), kernelFileSystems.end(), type) != kernelFileSystems.end();
}

} // namespace varnel::platform
