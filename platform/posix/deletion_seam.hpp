#pragma once

#include <functional>
#include <string>

namespace varnel::platform {

// For tests only: `hook` runs inside every deletion right after the file has
// been set aside, with the name it was set aside under, so a test can swap
// another file in at exactly that moment. An empty hook removes it.
void setAfterSetAsideHook(std::function<void(const std::string& asideName)> hook);

} // namespace varnel::platform
