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

std::optional<LoadedWindowModule> loadWindowModule(std::string& reason)
{
    // Qt stays loaded to the end: its exit handlers run after the module.
    auto library = platform::DynamicLibrary::load(windowModuleFileName, reason, platform::Unloading::never);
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
