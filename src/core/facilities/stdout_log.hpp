#pragma once

#include "core/facilities/log.hpp"

namespace tallowmere {

// Writes each message and its line break to standard output in one write, so that lines of
// instances sharing the output never interleave.
class StdoutLog final : public Log {
 public:
  void write(std::string_view message) override;
};

}  // namespace tallowmere
