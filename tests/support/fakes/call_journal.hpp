#pragma once

#include <string>
#include <vector>

namespace tallowmere::testing {

// One ordered record of the calls that several fakes receive, so a test can see which
// facility was asked first.
class CallJournal {
 public:
  void record(std::string call) { entries_.push_back(std::move(call)); }
  const std::vector<std::string>& entries() const { return entries_; }
  // What was recorded after the first `count` entries.
  std::vector<std::string> since(std::size_t count) const {
    return {entries_.begin() + static_cast<std::ptrdiff_t>(count), entries_.end()};
  }
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<std::string> entries_;
};

}  // namespace tallowmere::testing
