#pragma once

#include <string>

namespace varnel::platform {

// The command line as one text, as Windows hands it to a program: the program
// name and the arguments joined by single blanks. Arguments are not quoted;
// the program name is, when it holds white space.
std::string commandLine(int argc, const char* const* argv);

} // namespace varnel::platform
