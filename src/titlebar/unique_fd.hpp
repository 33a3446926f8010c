#pragma once

// The descriptor owner now lives with the platform code, which the logic library shares.
#include "platform/unique_fd.hpp"
