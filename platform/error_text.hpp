#pragma once

#include <string>
#include <string_view>

namespace varnel::platform {

// What each system supplies to the shared errorText: the words for its own
// error code (errno, or a Windows error code)...
[[nodiscard]] std::string errorCodeText(int code);

// ...and who, besides the program's own user, may own a link on the way to
// a written file.
[[nodiscard]] std::string_view trustedLinkOwner();

} // namespace varnel::platform
