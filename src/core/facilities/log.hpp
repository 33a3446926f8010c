#pragma once

#include <string_view>

namespace tallowmere {

// The program's plain-text log: one message per call, followed by a line break.
class Log {
 public:
  virtual ~Log() = default;
  virtual void write(std::string_view message) = 0;
};

}  // namespace tallowmere
