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

} // namespace varnel::ui
