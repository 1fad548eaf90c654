#include "platform/path.hpp"

namespace varnel::platform {

// Windows reads backslashes and slashes as separators itself.
std::string hostPath(std::string_view name) { return std::string(name); }

} // namespace varnel::platform
