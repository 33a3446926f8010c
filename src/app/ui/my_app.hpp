#pragma once

#include <memory>

#include "app/state/my_app_state.hpp"

namespace tallowmere {

// The root of the main window's content. It has no fields: everything it knows lives in the
// state it creates.
class MyApp {
 public:
  std::unique_ptr<MyAppState> createState(Facilities facilities, UncaughtErrorReport report) const;
};

// Initialises the toolkit and shows the root in the main window until the window closes.
// The user's arguments are never handed to the toolkit.
int runApp(const MyApp& root);

}  // namespace tallowmere
