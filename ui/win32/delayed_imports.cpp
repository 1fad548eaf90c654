#include "platform/console.hpp"

#include <string>
#include <windows.h>

// Called by the stub of a delayed import the first time its function is
// called (see cmake/windows/make-delayed-imports.sh): loads the DLL (by its
// name, so the program's manifest picks the common controls it asks for),
// looks the function up and puts it into the import's slot.
extern "C" void varnelResolveDelayedImport(void** slot, const char* library, const char* name)
{
    const HMODULE module = LoadLibraryA(library);
    const FARPROC function = module != nullptr ? GetProcAddress(module, name) : nullptr;
    if (function == nullptr) {
        // A system library without one of its functions: the window cannot
        // go on, and the exit code is 0 on every way out.
        varnel::platform::printErrorLine(
            std::string("Varnel: cannot load ") + name + " from " + library + "; the window cannot be shown");
        ExitProcess(0);
    }
    *slot = reinterpret_cast<void*>(function);
}
