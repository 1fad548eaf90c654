/*
 * Turns argument lists, environment changes and pipes into a CreateProcessA call. A caller makes
 * its ChildPipe objects, passes their childs ends to startProcess, and then closes those ends in
 * its own process. The handles in the returned Started are the caller's to close.
 */
#include "tests/support/win32/process.hpp"

#include "tests/support/environment.hpp"

#include <algorithm>
#include <utility>

namespace varnel::test {

std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> entries;
    if (char* block = GetEnvironmentStringsA()) {
        // The block is a run of null-terminated strings ended by an empty one.
        for (const char* entry = block; *entry; entry += std::char_traits<char>::length(entry) + 1)
            entries.emplace_back(entry);
        FreeEnvironmentStringsA(block);
    }
    return entries;
}

bool namesVariable(std::string_view entry, std::string_view name)
{
    // The size test comes first because CompareStringA reads name.size() bytes of the entry,
    // whatever its length. Case is ignored, so "Path=x" matches "PATH".
    return entry.size() >= name.size()
        && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, entry.data(), static_cast<int>(name.size()), name.data(),
               static_cast<int>(name.size()))
        == CSTR_EQUAL;
}

} // namespace varnel::test

namespace varnel::test::win32 {

std::string quotedCommandLine(const std::vector<std::string>& argv)
{
    std::string line;
    for (const std::string& item : argv) {
        if (!line.empty())
            line += ' ';
        // An empty item needs its quotation marks, or the child would get one argument fewer.
        if (!item.empty() && item.find_first_of(" \t\"") == std::string::npos) {
            line += item;
            continue;
        }
        line += '"';
        std::size_t backslashes = 0;
        for (const char c : item) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes are special only before a quotation mark: two of them there become five,
            // the fifth escaping the mark itself.
            line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += c;
        }
        // The closing mark follows, so a trailing run is doubled to keep it from being escaped.
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

std::string environmentBlock(const std::vector<std::string>& extra)
{
    std::string block;
    for (const std::string& entry : mergedEnvironment(extra))
        block.append(entry).push_back('\0');
    block.push_back('\0');
    return block;
}

ChildPipe::ChildPipe(bool childReads)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0))
        return;
    ours = childReads ? write : read;
    childs = childReads ? read : write;
    // CreatePipe made both ends inheritable. If the child inherited our end as well, closing ours
    // would not end its input.
    SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
}

ChildPipe::~ChildPipe()
{
    closeChildEnd();
    closeOurEnd();
}

void ChildPipe::closeChildEnd()
{
    if (childs)
        CloseHandle(std::exchange(childs, nullptr));
}

void ChildPipe::closeOurEnd()
{
    if (ours)
        CloseHandle(std::exchange(ours, nullptr));
}

Started startProcess(const std::string& commandLine, const std::string& workDir, const std::string* environment,
    HANDLE input, HANDLE output, HANDLE error, bool suspended)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    PROCESS_INFORMATION process{};
    DWORD failure = 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0)
            Sleep(50);
        // CreateProcessA may write into the command line it is given, so each attempt gets a fresh
        // copy.
        std::string line = commandLine;
        if (CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, suspended ? CREATE_SUSPENDED : 0,
                environment ? const_cast<char*>(environment->data()) : nullptr,
                workDir.empty() ? nullptr : workDir.c_str(), &startup, &process)) {
            failure = 0;
            break;
        }
        failure = GetLastError();
    }
    if (failure != 0)
        return {nullptr, nullptr, failure};
    if (!suspended) {
        CloseHandle(process.hThread);
        process.hThread = nullptr;
    }
    return {process.hProcess, process.hThread, 0};
}

} // namespace varnel::test::win32
