#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace varnel::test {

// The outcome of running the real program (or any command) as a process.
struct ProgramResult {
    int exitCode = -1; // -1 when it did not end normally
    std::string standardOutput;
    std::string standardError;
};

// Path of the built varnel program (from VARNEL_BINARY_DIR set by ctest).
std::filesystem::path varnelProgram();

// Runs argv[0] (searched on PATH when it has no slash) with the given
// arguments in directory `workDir`, with `extraEnv` entries ("NAME=value",
// "NAME=" to remove) applied to this process's environment. Waits for it.
ProgramResult runProgram(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
    const std::vector<std::string>& extraEnv = {});

} // namespace varnel::test
