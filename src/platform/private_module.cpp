/*
 * Locates a module beside the running executable or in a folder relative to it, and hands it out
 * only when its version tag matches. findPrivateModule reads the tag from the file and runs none
 * of the module's code; loadPrivateModule calls dlopen first and then reads the tag through dlsym,
 * so the module's initialisers have run by the time of the check. The handle it returns is what
 * PrivateModule::symbol later looks names up in.
 */
#include "platform/private_module.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/elf_reading.hpp"

namespace tallowmere {

namespace {

#ifndef TALLOWMERE_MODULE_DIR_FROM_BINDIR
#error "TALLOWMERE_MODULE_DIR_FROM_BINDIR must be set by the build"
#endif

// Functions bound on first call, as for the executable's own libraries: binding every one of
// a toolkit's or the engine's symbols up front costs the start. Local, so that neither the
// module nor what it needs joins the executable's global lookup scope, which every later
// module's libraries search first for every symbol they bind.
constexpr int kOpenFlags = RTLD_LAZY | RTLD_LOCAL;

// dlerror clears the message as it returns it, so this can be asked once per failure.
std::string lastLoaderError() {
  const char* error = ::dlerror();
  return error != nullptr ? error : "unknown error of the dynamic loader";
}

std::optional<std::filesystem::path> findModule(std::string_view fileName, std::string_view what,
                                                std::string& error) {
  std::error_code code;
  // A symbolic link to the executable is already resolved here, so the folder is that of the real
  // file.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", code);
  if (code) {
    error = "cannot find the running executable: " + code.message();
    return std::nullopt;
  }
  const std::filesystem::path folder = executable.parent_path();
  // Normalising folds relative steps away: a setting of ../lib/t, for instance, would turn
  // /opt/t/bin into /opt/t/lib/t.
  const std::filesystem::path candidates[] = {
      folder / fileName,
      (folder / TALLOWMERE_MODULE_DIR_FROM_BINDIR / fileName).lexically_normal(),
  };
  for (const auto& candidate : candidates) {
    if (std::filesystem::exists(candidate, code)) return candidate;
  }
  error = std::string(what) + " " + std::string(fileName) + " is in neither " +
          candidates[0].parent_path().string() + " nor " + candidates[1].parent_path().string();
  return std::nullopt;
}

bool tagMatches(const char* found, const std::string& path, std::string_view tag,
                std::string& error) {
  if (found == nullptr) {
    error =
        path + " carries no version tag; it was not built for this tallowmere " + std::string(tag);
    return false;
  }
  // Compares the text, not the pointers; found has to end in a NUL.
  if (std::string_view(found) != tag) {
    error = path + " was built for tallowmere " + found + ", not for this tallowmere " +
            std::string(tag);
    return false;
  }
  return true;
}

}  // namespace

PrivateModuleFile findPrivateModule(std::string_view fileName, std::string_view what,
                                    const char* tagSymbol, std::string_view tag) {
  PrivateModuleFile file;
  const std::optional<std::filesystem::path> found = findModule(fileName, what, file.error);
  if (!found) return file;
  const std::string path = found->string();
  const std::optional<std::string> text = readExportedText(path, tagSymbol);
  if (tagMatches(text ? text->c_str() : nullptr, path, tag, file.error)) file.path = path;
  return file;
}

PrivateModule loadPrivateModule(std::string_view fileName, std::string_view what,
                                const char* tagSymbol, std::string_view tag) {
  PrivateModule loaded;
  const std::optional<std::filesystem::path> found = findModule(fileName, what, loaded.error);
  if (!found) return loaded;
  const std::string path = found->string();
  void* handle = ::dlopen(path.c_str(), kOpenFlags);
  if (handle == nullptr) {
    loaded.error = lastLoaderError();
    return loaded;
  }
  const auto* text = static_cast<const char*>(::dlsym(handle, tagSymbol));
  // text points into the module, so the error is composed before dlclose can unmap it.
  if (!tagMatches(text, path, tag, loaded.error)) {
    ::dlclose(handle);
    return loaded;
  }
  loaded.handle = handle;  // Never closed: resident from here on.
  return loaded;
}

void* PrivateModule::symbol(const char* name) {
  // Leaves error alone, so the reason the load failed is kept.
  if (handle == nullptr) return nullptr;
  ::dlerror();
  // The call above dropped any older message, so the one read below belongs to this lookup.
  void* found = ::dlsym(handle, name);
  if (found == nullptr) error = "no " + std::string(name) + ": " + lastLoaderError();
  return found;
}

}  // namespace tallowmere
