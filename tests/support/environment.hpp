#pragma once

#include <string>
#include <unistd.h> // environ
#include <vector>

namespace varnel::test {

// This process's environment with `extra` entries applied: "NAME=value" sets
// a variable, "NAME=" removes it.
inline std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const auto& entry : extra) {
        const auto name = entry.substr(0, entry.find('=') + 1);
        std::erase_if(env, [&](const std::string& e) { return e.starts_with(name); });
        if (entry.size() > name.size())
            env.push_back(entry);
    }
    return env;
}

} // namespace varnel::test
