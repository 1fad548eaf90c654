#include "ui/window_module.hpp"

#include "platform/dynamic_library.hpp"

namespace varnel::ui {

LoadedWindowModule::LoadedWindowModule(
    std::unique_ptr<platform::DynamicLibrary> library, std::unique_ptr<WindowModule> module)
    : m_library(std::move(library)), m_module(std::move(module))
{
}

LoadedWindowModule::~LoadedWindowModule()
{
    // The module's code lives in the library: destroy it first.
    m_module.reset();
    m_library.reset();
}

LoadedWindowModule::LoadedWindowModule(LoadedWindowModule&&) noexcept = default;
LoadedWindowModule& LoadedWindowModule::operator=(LoadedWindowModule&& other) noexcept
{
    m_module.reset();
    m_library = std::move(other.m_library);
    m_module = std::move(other.m_module);
    return *this;
}

namespace {

// Only these two places, both named from the program's own folder ($ORIGIN,
// expanded by the dynamic linker): never a search path, so a library of that
// name in the current directory, a log folder, is never loaded.
platform::Result<std::unique_ptr<platform::DynamicLibrary>, platform::Failure> loadFromProgramFolder()
{
    const std::string name(windowModuleFileName);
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
    const auto entry = reinterpret_cast<Entry>((*library)->symbol(windowModuleEntry));
    if (!entry)
        return platform::Failure{std::string(windowModuleFileName) + " has no entry point"};
    std::unique_ptr<WindowModule> module(entry());
    if (!module)
        return platform::Failure{"the window module did not start"};
    return LoadedWindowModule(std::move(*library), std::move(module));
}

} // namespace varnel::ui
