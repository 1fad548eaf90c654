#include "platform/path_lookup.hpp"

namespace varnel::platform {

// The short form of a name is the name itself here, and it is never shorter
// than its full (absolute) form, so the choice always falls on the name.
std::string PathLookup::probedPath(std::string_view name) const { return std::string(name); }

} // namespace varnel::platform
