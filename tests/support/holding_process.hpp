#pragma once

#include <filesystem>
#include <memory>
#include <optional>

namespace varnel::test {

// A real second process that keeps a file open (with the given open flags,
// e.g. O_RDONLY or O_WRONLY) until the object goes away, as the given user
// when one is named (needs root). The constructor returns once the file is
// open in the child.
class HoldingProcess {
public:
    HoldingProcess(const std::filesystem::path& file, int openFlags, std::optional<unsigned> user = std::nullopt);
    ~HoldingProcess();
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

    // Whether the child managed to open the file.
    bool holding() const { return m_holding; }

private:
    struct Child;
    std::unique_ptr<Child> m_child;
    bool m_holding = false;
};

} // namespace varnel::test
