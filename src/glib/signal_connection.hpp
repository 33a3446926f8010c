/*
 * Ties a GObject signal handler to a scope, holding a reference to the instance beside the
 * handler's id. An id of 0 means nothing is connected, as after a move or a disconnect.
 */
#pragma once

#include <glib-object.h>

#include <utility>

#include "glib/gobject_ref.hpp"

namespace tallowmere {

// One signal handler, disconnected when dropped. Keeps its instance alive until then.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data)
      : instance_(GObjectRef<GObject>::share(G_OBJECT(instance))),
        id_(g_signal_connect(instance, signal, handler, data)) {}
  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::move(other.instance_)), id_(std::exchange(other.id_, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      instance_ = std::move(other.instance_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  ~SignalConnection() { disconnect(); }

  // The handler goes before the reference, since dropping the last reference would destroy the
  // instance the call needs. Calling it again does nothing.
  void disconnect() {
    if (id_ != 0) g_signal_handler_disconnect(instance_.get(), std::exchange(id_, 0));
    instance_.reset();
  }

 private:
  // Declared before the id, so the reference is taken before the handler is connected.
  GObjectRef<GObject> instance_;
  gulong id_ = 0;
};

}  // namespace tallowmere
