#include "platform/characters.hpp"

namespace varnel::platform {

// Names here are bytes, and texts are UTF-8.
std::size_t characterLength(std::string_view text) { return utf8CharacterLength(text); }

} // namespace varnel::platform
