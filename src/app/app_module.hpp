#pragma once

#ifndef TALLOWMERE_MODULE_TAG
#error "TALLOWMERE_MODULE_TAG must be set by the build"
#endif

// The main instance lives in a module of its own, so that a title-bar instance, which starts
// from the same executable, never loads the C++ toolkit and the main window. Its exports, looked
// up by name: its tag, a char array whose text must equal the executable's before anything else
// of it is used; its preparation (prepareApp() in my_app.hpp), which touches no display, so that
// it may run on a worker thread while the main thread opens the display; and the main
// instance's run, on the main thread after both.
inline constexpr const char* kAppModuleFile = "libtallowmere-app.so";
inline constexpr const char* kAppTagSymbol = "tallowmere_app_module_tag";
inline constexpr const char* kAppPrepareSymbol = "tallowmere_prepare_app";
inline constexpr const char* kAppRunSymbol = "tallowmere_run_app";
inline constexpr const char* kAppModuleTag = TALLOWMERE_MODULE_TAG;
using AppPrepare = void (*)();
using AppRun = int (*)();

extern "C" __attribute__((visibility("default"))) const char tallowmere_app_module_tag[];
extern "C" __attribute__((visibility("default"))) void tallowmere_prepare_app();
extern "C" __attribute__((visibility("default"))) int tallowmere_run_app();
