#include "platform/process.hpp"

#include <windows.h>

namespace varnel::platform {

namespace {

// Signalled while no part of the program holds the end events.
HANDLE notHeld()
{
    static const HANDLE event = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    return event;
}

LONG holders = 0;

// Runs on a thread of its own when Ctrl+C, Ctrl+Break or the closing of
// the console arrives: it waits until the work in hand is complete and then
// lets the system's default end the process.
BOOL WINAPI onEndEvent(DWORD)
{
    WaitForSingleObject(notHeld(), INFINITE);
    return FALSE;
}

} // namespace

void prepareProcess()
{
    // A name on an empty floppy or card drive would otherwise stop the run
    // with a "no disk" box that a scheduled run has nobody to answer.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    SetConsoleCtrlHandler(onEndEvent, TRUE);
}

HeldEndSignals::HeldEndSignals()
{
    if (InterlockedIncrement(&holders) == 1)
        ResetEvent(notHeld());
    m_newlyHeld = 1;
}

HeldEndSignals::~HeldEndSignals()
{
    if (m_newlyHeld && InterlockedDecrement(&holders) == 0)
        SetEvent(notHeld());
}

} // namespace varnel::platform
