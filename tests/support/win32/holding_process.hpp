#pragma once

#include <filesystem>
#include <string>
#include <windows.h>

namespace varnel::test::win32 {

// A real second Windows process (the holder program beside the tests) that
// keeps a file open with the given access ("r", "w", "rw") and share mode
// ("r", "w", "d" combined, "-" for none) until the object goes away. The
// constructor returns once the holder has opened the file, or failed to.
class HoldingProcess {
public:
    HoldingProcess(const std::filesystem::path& file, const std::string& access, const std::string& share);
    ~HoldingProcess();
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

    // Whether the holder managed to open the file.
    bool holding() const { return m_holding; }

private:
    HANDLE m_process = nullptr;
    HANDLE m_release = nullptr; // closing it lets the holder end
    bool m_holding = false;
};

} // namespace varnel::test::win32
