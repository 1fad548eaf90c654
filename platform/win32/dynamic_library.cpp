#include "platform/dynamic_library.hpp"

#include "platform/win32/error_text.hpp"

#include <windows.h>

namespace varnel::platform {

namespace {

// The folder of the running program, with its final backslash.
std::string programFolder()
{
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of("\\/") + 1);
}

} // namespace

Result<std::unique_ptr<DynamicLibrary>, Failure> DynamicLibrary::load(const std::string& fileName, Unloading unloading)
{
    // A name is never searched for: the current directory is a log folder,
    // and a library planted there or beside the program would run as SYSTEM.
    // "$ORIGIN/" spells one from the program's own folder; a bare name is a
    // system library and comes from the system folder alone.
    std::string path = fileName;
    DWORD search = LOAD_LIBRARY_SEARCH_SYSTEM32;
    if (path.starts_with("$ORIGIN/")) {
        path = programFolder() + path.substr(8);
        search = LOAD_WITH_ALTERED_SEARCH_PATH;
    }
    const HMODULE module = LoadLibraryExA(path.c_str(), nullptr, search);
    if (!module)
        return Failure{path + ": " + systemErrorText(GetLastError())};
    if (unloading == Unloading::never) {
        HMODULE pinned = nullptr;
        // Failing to pin only means the library may go with its object.
        (void)GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
            reinterpret_cast<LPCSTR>(module), &pinned);
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(module));
}

DynamicLibrary::~DynamicLibrary() { FreeLibrary(static_cast<HMODULE>(m_handle)); }

void* DynamicLibrary::symbol(const char* name) const
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name));
}

} // namespace varnel::platform
