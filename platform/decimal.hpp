#pragma once

#include <string_view>

namespace varnel::platform {

// The double nearest to `number`, a decimal number written as digits with
// at most one point among them, then optionally "e" or "E", a sign and
// digits (no sign in front, at least one digit before the exponent). A
// number too large for a double gives infinity, one too small 0. The
// process's locale plays no part, whatever the window's toolkit has set.
[[nodiscard]] double decimalValue(std::string_view number);

} // namespace varnel::platform
