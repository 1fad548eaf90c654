#include "platform/path_lookup.hpp"

#include "platform/path.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <windows.h>

namespace varnel::platform {

namespace {

// The lookups work on NUL-terminated buffers of 256 bytes, told 255.
constexpr DWORD bufferLength = 255;
constexpr std::size_t longestName = 254;
using PathBuffer = std::array<char, 256>;

PathBuffer bufferHolding(std::string_view name)
{
    PathBuffer buffer{};
    const std::size_t n = std::min(name.size(), longestName);
    std::copy_n(name.begin(), n, buffer.begin());
    return buffer;
}

// A character that an 8.3 name may hold as it is: letters, digits and the
// punctuation the short names allow, nothing of a code page beyond ASCII
// (whether such a byte is allowed depends on the code page: it is looked up).
bool shortNameCharacter(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F)
        return false;
    return std::string_view(R"("*+,./:;<=>?[\]|)").find(c) == std::string_view::npos;
}

// Whether a component is a valid 8.3 name, which the short-name lookup
// keeps as written: one to eight characters, then at most a dot and one to
// three more. Only such a name has no other short form; any other name may.
bool isShortName(std::string_view component)
{
    const std::size_t dot = component.find('.');
    const std::string_view base = component.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
    if (base.empty() || base.size() > 8
        || (dot != std::string_view::npos && (extension.empty() || extension.size() > 3)))
        return false;
    return std::all_of(base.begin(), base.end(), shortNameCharacter)
        && std::all_of(extension.begin(), extension.end(), shortNameCharacter);
}

// The short form of the component that ends `path` (whose folders are
// already in their short forms): its alternate name, or its own name where
// it has none. Nullopt when it is not there.
std::optional<std::string> lookedUpComponent(const std::string& path)
{
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return std::nullopt;
    FindClose(search);
    return std::string(found.cAlternateFileName[0] != '\0' ? found.cAlternateFileName : found.cFileName);
}

// Whether the short form can be built here, component by component: a
// drive's absolute path of plain components, one separator between each.
// Anything else (UNC names, "\\?\", relative names, "." and "..",
// wildcards, doubled or trailing separators) is left to the system.
bool walkable(std::string_view name)
{
    if (name.size() < 4 || name.size() > longestName || name[1] != ':' || !isNameSeparator(name[2])
        || name.find_first_of("*?") != std::string_view::npos || isNameSeparator(name.back()))
        return false;
    std::size_t start = 3;
    while (start < name.size()) {
        const std::size_t end = std::min(name.find_first_of("\\/", start), name.size());
        const std::string_view component = name.substr(start, end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        start = end + 1;
    }
    return true;
}

// The short form as the system's lookup gives it (nullopt for a missing
// file), with each folder looked up once per run and a component that is
// already a valid 8.3 name kept as written, unlooked.
std::optional<std::string> shortFormOf(std::string_view name, std::map<std::string, std::string, std::less<>>& folders)
{
    const std::string whole(name);
    if (GetFileAttributesA(whole.c_str()) == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    std::string shortForm(name.substr(0, 3));
    std::size_t start = 3;
    while (start < name.size()) {
        const std::size_t end = std::min(name.find_first_of("\\/", start), name.size());
        const std::string_view component = name.substr(start, end - start);
        const std::string_view named = name.substr(0, end);
        const std::string separator = end < name.size() ? std::string(1, name[end]) : std::string();
        if (isShortName(component)) {
            shortForm.append(component);
        } else if (const auto known = folders.find(named); known != folders.end()) {
            shortForm = known->second;
        } else {
            const auto looked = lookedUpComponent(shortForm + std::string(component));
            if (!looked)
                return std::nullopt;
            shortForm += *looked;
            if (end < name.size())
                folders.emplace(std::string(named), shortForm);
        }
        shortForm += separator;
        start = end + 1;
    }
    return shortForm;
}

} // namespace

// Each lookup gives the length of its form (0 for a missing file or an
// empty name), or the room it needs, NUL included, when the form does not
// fit; Windows keeps the current directory the full form starts from.
std::string PathLookup::probedPath(std::string_view name) const
{
    const PathBuffer longPath = bufferHolding(name);
    PathBuffer shortPath = longPath;
    PathBuffer fullPath{};
    char* filePart = nullptr;
    DWORD shortLength = 0;
    if (walkable(name)) {
        if (const auto shortForm = shortFormOf(name, m_shortFolders)) {
            // As the system's lookup answers: the form when it fits, else
            // the room it needs.
            shortLength = static_cast<DWORD>(shortForm->size());
            if (shortLength < bufferLength)
                shortPath = bufferHolding(*shortForm);
            else
                ++shortLength;
        }
    } else {
        shortLength = GetShortPathNameA(longPath.data(), shortPath.data(), bufferLength);
    }
    const DWORD fullLength = GetFullPathNameA(shortPath.data(), bufferLength, fullPath.data(), &filePart);
    return shortLength >= fullLength ? std::string(shortPath.data()) : std::string(name);
}

} // namespace varnel::platform
