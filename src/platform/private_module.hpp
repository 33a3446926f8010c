#pragma once

#include <string>
#include <string_view>

namespace tallowmere {

// A module of the program's own, loaded at run time. Resident once loaded: the toolkit types it
// registers cannot be unregistered.
struct PrivateModule {
  void* handle = nullptr;  // As dlopen() gave it; null where it was not loaded.
  std::string error;       // Why it was not loaded, when it was not.

  explicit operator bool() const { return handle != nullptr; }
  // One of its exports, or null (with the reason in `error`) where it has none by that name.
  void* symbol(const char* name);
};

// A module's file, found and checked without loading it.
struct PrivateModuleFile {
  std::string path;   // Empty where it was not found or is not this build's.
  std::string error;  // Why, then.
};

// Found from the running executable, never through a search path: next to it in a build tree,
// in the private lib folder of the prefix it is installed in otherwise, wherever that prefix
// was moved or unpacked. Taken only when its tag, the text of its exported char array
// `tagSymbol`, equals `tag`: a module left behind by another version (an upgrade replacing
// files under a running program) may not match the executable. `what` names it in the errors.
PrivateModuleFile findPrivateModule(std::string_view fileName, std::string_view what,
                                    const char* tagSymbol, std::string_view tag);

// Found as above and loaded, then checked by its tag: the file may also have been replaced
// since it was checked.
PrivateModule loadPrivateModule(std::string_view fileName, std::string_view what,
                                const char* tagSymbol, std::string_view tag);

}  // namespace tallowmere
