#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::test {

// This process's environment, one "NAME=value" per item. Each system
// supplies it (posix/program_run.cpp, win32/process.cpp).
std::vector<std::string> currentEnvironment();

// Whether the "NAME=" that `entry` starts with is `name` (which ends in
// "="): case-sensitive on POSIX, without regard to case on Windows. Each
// system supplies it.
bool namesVariable(std::string_view entry, std::string_view name);

// This process's environment with `extra` entries applied: "NAME=value" sets
// a variable, "NAME=" removes it.
inline std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env = currentEnvironment();
    for (const auto& entry : extra) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return namesVariable(e, name); });
        if (entry.size() > name.size())
            env.push_back(entry);
    }
    return env;
}

} // namespace varnel::test
