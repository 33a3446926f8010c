#pragma once

#ifndef TALLOWMERE_MODULE_TAG
#error "TALLOWMERE_MODULE_TAG must be set by the build"
#endif

// Everything the executable does with the toolkit lives in a module, so that the executable
// itself needs no toolkit library: what the executable needs at start is the lookup scope that
// every library loaded later searches first for each symbol it binds, and the C++ toolkit's
// libraries bind tens of thousands. The module turns the instance into a title bar, or opens
// the display and starts the main instance. Its exports, looked up by name: its tag, a char
// array whose text must equal the executable's before anything else of it is used, and its
// entry, given the program's arguments, which answers the exit status.
inline constexpr const char* kGtkModuleFile = "libtallowmere-gtk.so";
inline constexpr const char* kGtkTagSymbol = "tallowmere_gtk_module_tag";
inline constexpr const char* kGtkMainSymbol = "tallowmere_main";
inline constexpr const char* kGtkModuleTag = TALLOWMERE_MODULE_TAG;
using GtkMain = int (*)(int argc, char** argv);

extern "C" __attribute__((visibility("default"))) const char tallowmere_gtk_module_tag[];
extern "C" __attribute__((visibility("default"))) int tallowmere_main(int argc, char** argv);
