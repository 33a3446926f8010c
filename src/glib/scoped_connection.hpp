/*
 * Ties a sigc++ connection to a scope, so a handler cannot outlast its owner. Moving hands the
 * connection on and leaves the source empty.
 */
#pragma once

#include <sigc++/connection.h>

#include <utility>

namespace tallowmere {

// Owns one signal connection and disconnects it when dropped.
class ScopedConnection {
 public:
  ScopedConnection() = default;
  explicit ScopedConnection(sigc::connection connection) : connection_(std::move(connection)) {}
  ScopedConnection(ScopedConnection&& other) noexcept
      : connection_(std::exchange(other.connection_, {})) {}
  ScopedConnection& operator=(ScopedConnection&& other) noexcept {
    if (this != &other) {
      // The old handler must go first: overwriting a sigc::connection does not disconnect it.
      connection_.disconnect();
      connection_ = std::exchange(other.connection_, {});
    }
    return *this;
  }
  ScopedConnection(const ScopedConnection&) = delete;
  ScopedConnection& operator=(const ScopedConnection&) = delete;
  // Does nothing on an empty or moved-from connection.
  ~ScopedConnection() { connection_.disconnect(); }

 private:
  sigc::connection connection_;
};

}  // namespace tallowmere
