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

// NULL-terminated pointers into `items`, as exec and posix_spawn take them;
// valid while `items` lives unchanged.
inline std::vector<char*> pointerVector(const std::vector<std::string>& items)
{
    std::vector<char*> pointers;
    for (const auto& item : items)
        pointers.push_back(const_cast<char*>(item.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace varnel::test
