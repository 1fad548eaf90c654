#pragma once

#include "profile/encoding.hpp"
#include "profile/index.hpp"

#include <optional>
#include <string>
#include <string_view>

// A key's value in one parse of the settings file, as the program holds it:
// where the program's texts are not Unicode (Windows, in the ANSI code page),
// a Unicode file's names and value are converted.
namespace varnel::platform {

// The value of `key` in `index`, a file of `encoding`. `inexact` (when given)
// tells whether the value held characters the program cannot hold, which
// came out as ones no name holds.
[[nodiscard]] std::optional<std::string> valueOf(const profile::Index& index, profile::Encoding encoding,
    std::string_view section, std::string_view key, bool* inexact = nullptr);

// Whether `index` (nullptr: no parse at hand) already reads `value` for
// `key`: then writing it would change nothing. Compared the way the program
// reads it, so writing back a value that lost characters the program cannot
// hold leaves the file as it stands.
[[nodiscard]] bool alreadyReads(const profile::Index* index, profile::Encoding encoding, std::string_view section,
    std::string_view key, std::string_view value);

} // namespace varnel::platform
