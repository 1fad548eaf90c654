#pragma once

#include "platform/settings_file/profile.hpp"
#include "settings/settings.hpp"
#include "settings/values.hpp"
#include "tests/support/temp_dir.hpp"

#include <filesystem>
#include <string>

namespace varnel::test {

// What a window test works over: a current folder of its own, the settings
// file there that Save and the exit routine write, and the program-wide
// values.
struct WindowTestFolder {
    WindowTestFolder() : cwd(dir.path()) { }

    // The settings file's bytes; empty while nothing wrote it.
    [[nodiscard]] std::string ini() const
    {
        const auto path = dir / "VARNEL.INI";
        return std::filesystem::exists(path) ? readFile(path) : "";
    }

    TempDir dir;
    CurrentDir cwd;
    platform::SystemProfile profile;
    settings::Settings settings{profile};
    settings::ProgramValues values;
};

} // namespace varnel::test
