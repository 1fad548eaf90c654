#pragma once

#include "tests/support/holding_process.hpp"

namespace varnel::test::win32 {

// The holder with a share mode of the test's choice is the one holder of
// both systems.
using HoldingProcess = test::HoldingProcess;

} // namespace varnel::test::win32
