/*
 * Ties a window module to the library that holds its code, and lets go of the module before the
 * library.
 */
#include "ui/window_module.hpp"

namespace varnel::ui {

LoadedWindowModule::LoadedWindowModule(std::shared_ptr<void> code, std::unique_ptr<WindowModule> module)
    : m_code(std::move(code)), m_module(std::move(module))
{
}

LoadedWindowModule::~LoadedWindowModule()
{
    // The module's code lives in the library: destroy it first.
    m_module.reset();
    m_code.reset();
}

LoadedWindowModule::LoadedWindowModule(LoadedWindowModule&&) noexcept = default;
LoadedWindowModule& LoadedWindowModule::operator=(LoadedWindowModule&& other) noexcept
{
    // Replacing m_code may unload the old library, so the old module, whose destructor lives
    // there, goes first.
    m_module.reset();
    m_code = std::move(other.m_code);
    m_module = std::move(other.m_module);
    return *this;
}

} // namespace varnel::ui
