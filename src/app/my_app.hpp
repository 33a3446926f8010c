#pragma once

#include <memory>

#include "app/my_app_state.hpp"

namespace tallowmere {

// The root of the main window's content. It has no fields: everything it knows lives in the
// state it creates.
class MyApp {
 public:
  std::unique_ptr<MyAppState> createState(Facilities facilities, UncaughtErrorReport report) const;
};

// What runApp() needs that touches no display, done ahead on a worker thread while the main
// thread opens the display: the C++ toolkit's type table and the session bus connection.
void prepareApp();

// Initialises the toolkit and shows the root in the main window until the window closes.
// The user's arguments are never handed to the toolkit.
int runApp(const MyApp& root);

}  // namespace tallowmere
