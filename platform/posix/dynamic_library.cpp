#include "platform/dynamic_library.hpp"

#include <dlfcn.h>

namespace varnel::platform {

Result<std::unique_ptr<DynamicLibrary>, Failure> DynamicLibrary::load(const std::string& fileName, Unloading unloading)
{
    // Lazy, as the dynamic linker binds a program's own libraries at start:
    // binding every function of every dependency up front costs a window
    // start several milliseconds. A library that must fail here when a
    // symbol is missing is linked with -z now (the window module is).
    const int flags = RTLD_LAZY | RTLD_LOCAL | (unloading == Unloading::never ? RTLD_NODELETE : 0);
    void* handle = dlopen(fileName.c_str(), flags);
    if (!handle) {
        const char* error = dlerror();
        return Failure{error ? error : "cannot load " + fileName};
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() { dlclose(m_handle); }

void* DynamicLibrary::symbol(const char* name) const { return dlsym(m_handle, name); }

} // namespace varnel::platform
