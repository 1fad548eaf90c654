#include "ui/qt/font_warmup.hpp"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace varnel::ui::qt {

FontConfigurationWarmup::FontConfigurationWarmup()
{
    try {
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread: the font database reads the configuration itself.
    }
}

FontConfigurationWarmup::~FontConfigurationWarmup()
{
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace varnel::ui::qt
