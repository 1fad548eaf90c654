#include "platform/end_request.hpp"

namespace varnel::platform {

// Ctrl+C and the closing of the console are answered by the console handler
// of the process; the window sees no request of its own.
struct EndRequestWatch::Channel { };

EndRequestWatch::EndRequestWatch() = default;
EndRequestWatch::~EndRequestWatch() = default;

int EndRequestWatch::descriptor() const { return -1; }

bool EndRequestWatch::requested() const { return false; }

} // namespace varnel::platform
