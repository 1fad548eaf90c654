#pragma once

#include <string>

namespace varnel::platform {

// The command line as one text, as Windows hands it to a program: the items
// joined by single blanks, an empty item or one holding white space in
// quotation marks. The program name loses any quotation marks of its own, so
// the first-item rule always skips it whole.
[[nodiscard]] std::string commandLine(int argc, const char* const* argv);

} // namespace varnel::platform
