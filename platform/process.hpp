#pragma once

namespace varnel::platform {

// Makes the process safe in whatever state it was started: each of the
// standard descriptors 0, 1 and 2 that is closed is opened on /dev/null, so
// no file opened later takes its number and gets the program's messages; and
// SIGPIPE and SIGXFSZ are ignored, so a closed pipe or a file size limit
// makes a write fail instead of ending the program.
void prepareProcess();

// Holds SIGTERM, SIGINT and SIGHUP for the life of the object: one that
// arrives meanwhile is delivered when the object goes away, so the work in
// between (a deletion and the run-log line that reports it) is never cut off
// halfway. Signals already held before stay held.
class HeldEndSignals {
public:
    HeldEndSignals();
    ~HeldEndSignals();
    HeldEndSignals(const HeldEndSignals&) = delete;
    HeldEndSignals& operator=(const HeldEndSignals&) = delete;

private:
    int m_newlyHeld = 0; // one bit per signal that this object began to hold
};

} // namespace varnel::platform
