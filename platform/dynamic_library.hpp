#pragma once

#include "platform/result.hpp"

#include <memory>
#include <string>

namespace varnel::platform {

// Whether a library's code goes away with its object. A toolkit registers
// exit handlers and thread-local destructors, which must still find their
// code when the process ends.
enum class Unloading { withObject, never };

// A shared library loaded at run time; unloaded with the object unless
// loaded with Unloading::never. Linux loads its window module through it;
// Windows, the system libraries that only some runs need.
class DynamicLibrary {
public:
    // Loads `fileName`, searched as the dynamic linker searches (on Windows a
    // bare name is looked for in the system folder alone); "$ORIGIN" in it
    // stands for the program's folder. The failure says why it did not load.
    [[nodiscard]] static Result<std::unique_ptr<DynamicLibrary>, Failure> load(
        const std::string& fileName, Unloading unloading = Unloading::withObject);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // The address of an exported symbol, or nullptr.
    [[nodiscard]] void* symbol(const char* name) const;

private:
    explicit DynamicLibrary(void* handle) : m_handle(handle) { }
    void* m_handle;
};

} // namespace varnel::platform
