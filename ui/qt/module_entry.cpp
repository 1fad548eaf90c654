// The module's one exported symbol, named as qt::moduleEntryName says. It
// lives here, in the module's own source, because symbols of the static
// libraries linked in are kept local.
#include "ui/qt/module_entry.hpp"
#include "ui/qt/qt_window_module.hpp"

extern "C" __attribute__((visibility("default"))) varnel::ui::WindowModule* varnelCreateWindowModule()
{
    return new varnel::ui::qt::QtWindowModule;
}
