#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/facilities/log.hpp"

namespace tallowmere::testing {

class RecordingLog final : public Log {
 public:
  void write(std::string_view message) override { messages_.emplace_back(message); }

  const std::vector<std::string>& messages() const { return messages_; }

  // The lines as standard output would show them: each message followed by a line break.
  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    for (const std::string& message : messages_) {
      std::size_t start = 0;
      for (std::size_t end; (end = message.find('\n', start)) != std::string::npos;
           start = end + 1) {
        result.push_back(message.substr(start, end - start));
      }
      result.push_back(message.substr(start));
    }
    return result;
  }

 private:
  std::vector<std::string> messages_;
};

}  // namespace tallowmere::testing
