// The program's half of the Qt window module: finding and loading it. It is
// built into the program (varnel_ui), not into the module.
#include "ui/window_module.hpp"

#include "platform/dynamic_library.hpp"
#include "ui/qt/module_entry.hpp"

namespace varnel::ui {

namespace {

// Only these two places, both named from the program's own folder ($ORIGIN,
// expanded by the dynamic linker): never a search path, so a library of that
// name in the current directory, a log folder, is never loaded.
platform::Result<std::unique_ptr<platform::DynamicLibrary>, platform::Failure> loadFromProgramFolder()
{
    const std::string name(qt::moduleFileName);
    // Qt stays loaded to the end: its exit handlers run after the module.
    auto beside = platform::DynamicLibrary::load("$ORIGIN/" + name, platform::Unloading::never);
    if (beside)
        return beside;
    // Where the build folder has none, the installed place tells why.
    return platform::DynamicLibrary::load("$ORIGIN/" VARNEL_MODULE_FROM_PROGRAM "/" + name, platform::Unloading::never);
}

} // namespace

platform::Result<LoadedWindowModule, platform::Failure> loadWindowModule()
{
    auto library = loadFromProgramFolder();
    if (!library)
        return library.error();
    using Entry = WindowModule* (*)();
    const auto entry = reinterpret_cast<Entry>((*library)->symbol(qt::moduleEntryName));
    if (!entry)
        return platform::Failure{std::string(qt::moduleFileName) + " has no entry point"};
    std::unique_ptr<WindowModule> module(entry());
    if (!module)
        return platform::Failure{"the window module did not start"};
    return LoadedWindowModule(std::shared_ptr<platform::DynamicLibrary>(std::move(*library)), std::move(module));
}

} // namespace varnel::ui
