/*
 * Gives tests a scratch directory, whole-file reading and writing, and a temporary change of the
 * working directory. The two classes undo their work in their destructors, where errors are
 * dropped because a destructor must not throw.
 */
#include "tests/support/temp_dir.hpp"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace varnel::test {

// A random name, made by create_directory, which fails for a name already
// there: the same guarantee as mkdtemp, on both systems.
TempDir::TempDir()
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("varnel-test-" + std::to_string(random() % 1000000000));
        std::error_code error;
        // False for a name already taken and for any other failure; both lead to a new name, up to
        // 100 tries.
        if (std::filesystem::create_directory(candidate, error)) {
            m_path = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string readFile(const std::filesystem::path& path)
{
    // Binary mode keeps CR LF as it stands; a file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

CurrentDir::CurrentDir(const std::filesystem::path& path) : m_previous(std::filesystem::current_path())
{
    // The working directory belongs to the whole process, so relative paths everywhere follow it
    // until the destructor restores it.
    std::filesystem::current_path(path);
}

CurrentDir::~CurrentDir()
{
    std::error_code ignored;
    std::filesystem::current_path(m_previous, ignored);
}

} // namespace varnel::test
