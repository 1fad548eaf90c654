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
std::unique_ptr<platform::DynamicLibrary> loadFromProgramFolder(std::string& reason)
{
    const std::string name(windowModuleFileName);
    std::string besideReason;
    // Qt stays loaded to the end: its exit handlers run after the module.
    if (auto beside = platform::DynamicLibrary::load("$ORIGIN/" + name, besideReason, platform::Unloading::never))
        return beside;
    return platform::DynamicLibrary::load(
        "$ORIGIN/" VARNEL_MODULE_FROM_PROGRAM "/" + name, reason, platform::Unloading::never);
}

} // namespace

std::optional<LoadedWindowModule> loadWindowModule(std::string& reason)
{
    auto library = loadFromProgramFolder(reason);
    if (!library)
        return std::nullopt;
    using Entry = WindowModule* (*)();
    const auto entry = reinterpret_cast<Entry>(library->symbol(windowModuleEntry));
    if (!entry) {
        reason = std::string(windowModuleFileName) + " has no entry point";
        return std::nullopt;
    }
    std::unique_ptr<WindowModule> module(entry());
    if (!module) {
        reason = "the window module did not start";
        return std::nullopt;
    }
    return LoadedWindowModule(std::move(library), std::move(module));
}

} // namespace varnel::ui
