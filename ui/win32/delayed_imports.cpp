#include "platform/console.hpp"

#include <string>
#include <windows.h>

// Called by the stub of a delayed import the first time its function is
// called (see cmake/windows/make-delayed-imports.sh): loads the DLL, looks
// the function up and puts it into the import's slot. The DLL comes from the
// system folder only, never through a search that reaches the current
// directory (the user's log folder) or the program's own; by its name, so
// the program's manifest still picks the common controls it asks for.
extern "C" void varnelResolveDelayedImport(void** slot, const char* library, const char* name)
{
    const HMODULE module = LoadLibraryExA(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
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
