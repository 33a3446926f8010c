#pragma once

#include <exception>
#include <string>

namespace tallowmere {

// The error's text, whatever was thrown.
std::string describeError(const std::exception_ptr& error);

// The program's one report of failures that no task caught: a line on standard error.
void reportUncaughtAsyncError(std::exception_ptr error);

}  // namespace tallowmere
