#pragma once

#include "tests/support/e2e_environment.hpp"

#include <cstdlib>
#include <string>
#include <vector>

namespace varnel::test {

// The environment for running the program under strace: no display, and
// no leak check, as LeakSanitizer cannot work under ptrace.
inline std::vector<std::string> tracedEnvironment()
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    std::vector<std::string> environment = noDisplay;
    environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    return environment;
}

} // namespace varnel::test
