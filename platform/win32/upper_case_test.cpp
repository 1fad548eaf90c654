#include "platform/win32/upper_case.hpp"

#include <gtest/gtest.h>
#include <string>

namespace varnel::platform {
namespace {

std::string byCharUpper(std::string text)
{
    CharUpperBuffA(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

std::string byUpperCase(std::string text)
{
    upperCaseInPlace(text);
    return text;
}

// The run log's name and the instance lock's name keep the capitals they
// had when CharUpperBuffA made them: every byte of the code page, alone and
// within names, comes out the same.
TEST(UpperCase, SameAsCharUpperForEveryByte)
{
    for (int byte = 1; byte < 256; ++byte) {
        const std::string one(1, static_cast<char>(byte));
        EXPECT_EQ(byUpperCase(one), byCharUpper(one)) << "byte " << byte;
    }
    for (const std::string name : {"", ".\\varnel.log", "C:\\Logs\\caf\xe9 \xe0 la carte.log", "Z:/tmp/MiXeD_09.LoG",
             "\\\\server\\share\\i\xff\xb5.log"})
        EXPECT_EQ(byUpperCase(name), byCharUpper(name)) << name;
}

} // namespace
} // namespace varnel::platform
