#pragma once

#include <string>
#include <vector>
#include <windows.h>

namespace varnel::test::win32 {

// A command line that gives `argv` back to a program that splits it as the
// C runtime does (quotation marks around items with blanks, backslashes
// before quotation marks doubled).
std::string quotedCommandLine(const std::vector<std::string>& argv);

// This process's environment with `extra` entries applied ("NAME=value"
// sets, "NAME=" removes), as the block CreateProcessA takes.
std::string environmentBlock(const std::vector<std::string>& extra);

// A pipe of which only the child's end is inherited. `childReads`: the
// child reads (its standard input); otherwise it writes.
struct ChildPipe {
    explicit ChildPipe(bool childReads);
    ~ChildPipe();
    ChildPipe(const ChildPipe&) = delete;
    ChildPipe& operator=(const ChildPipe&) = delete;
    bool valid() const { return ours && childs; }
    void closeChildEnd();
    void closeOurEnd();

    HANDLE ours = nullptr;
    HANDLE childs = nullptr;
};

// A started process; `thread` is only set for one started suspended.
// `failure`: the error of the last attempt, when none started.
struct Started {
    HANDLE process = nullptr;
    HANDLE thread = nullptr;
    DWORD failure = 0;
};

// Starts `commandLine` in `workDir` (empty: ours) with the given standard
// handles, suspended when asked (ResumeThread on `thread` lets it run).
// Under Wine a start among several at once now and then fails by itself; a
// few more attempts keep that from passing for the program's own failure.
Started startProcess(const std::string& commandLine, const std::string& workDir, const std::string* environment,
    HANDLE input, HANDLE output, HANDLE error, bool suspended = false);

} // namespace varnel::test::win32
