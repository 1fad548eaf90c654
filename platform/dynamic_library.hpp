#pragma once

#include <memory>
#include <string>

namespace varnel::platform {

// A shared library loaded at run time; unloaded with the object.
class DynamicLibrary {
public:
    // Loads `fileName`, searched as the dynamic linker searches (the
    // program's run path first). nullptr with `reason` set when it fails.
    static std::unique_ptr<DynamicLibrary> load(const std::string& fileName, std::string& reason);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // The address of an exported symbol, or nullptr.
    void* symbol(const char* name) const;

private:
    explicit DynamicLibrary(void* handle) : m_handle(handle) {}
    void* m_handle;
};

} // namespace varnel::platform
