/*
 * Finds a module file relative to the running executable, checks its version tag against the
 * caller's and, in loadPrivateModule, opens it through GModule. findModule picks the file and
 * tagMatches decides on it for both public functions; the difference is where the tag comes from,
 * the file's bytes in findPrivateModule and the opened module in loadPrivateModule. Failures are
 * reported in the error text of the returned struct.
 */
#include "platform/gtk/private_module.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "platform/gtk/elf_reading.hpp"

namespace tallowmere {

namespace {

#ifndef TALLOWMERE_MODULE_DIR_FROM_BINDIR
#error "TALLOWMERE_MODULE_DIR_FROM_BINDIR must be set by the build"
#endif

using ModuleRef = std::unique_ptr<GModule, decltype(&g_module_close)>;
// Functions bound on first call, as for the executable's own libraries: binding every one of
// a toolkit's or the engine's symbols up front costs the start.
constexpr auto kBindFlags = static_cast<GModuleFlags>(G_MODULE_BIND_LOCAL | G_MODULE_BIND_LAZY);

std::optional<std::filesystem::path> findModule(std::string_view fileName, std::string_view what,
                                                std::string& error) {
  std::error_code code;
  // If the executable was replaced while running, Linux ends this target in " (deleted)"; the
  // folder taken from it is still right.
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", code);
  if (code) {
    error = "cannot find the running executable: " + code.message();
    return std::nullopt;
  }
  const std::filesystem::path folder = executable.parent_path();
  const std::filesystem::path candidates[] = {
      folder / fileName,
      (folder / TALLOWMERE_MODULE_DIR_FROM_BINDIR / fileName).lexically_normal(),
  };
  for (const auto& candidate : candidates) {
    // A candidate that cannot be examined counts as missing, and the first one found wins.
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
  // The path is filled in only on a match, so it is empty whenever error is set.
  if (tagMatches(text ? text->c_str() : nullptr, path, tag, file.error)) file.path = path;
  return file;
}

PrivateModule loadPrivateModule(std::string_view fileName, std::string_view what,
                                const char* tagSymbol, std::string_view tag) {
  PrivateModule loaded;
  const std::optional<std::filesystem::path> found = findModule(fileName, what, loaded.error);
  if (!found) return loaded;
  const std::string path = found->string();
  // Closes the module again on an early return; release() below ends that.
  ModuleRef module(g_module_open(path.c_str(), kBindFlags), &g_module_close);
  if (!module) {
    loaded.error = g_module_error();
    return loaded;
  }
  gpointer symbol = nullptr;
  // The symbol's address is itself the text, as the tag is a char array, not a pointer to one.
  const char* text = g_module_symbol(module.get(), tagSymbol, &symbol)
                         ? static_cast<const char*>(symbol)
                         : nullptr;
  if (!tagMatches(text, path, tag, loaded.error)) return loaded;
  // From here g_module_close no longer unloads it, so its code and types stay for the life of the
  // process.
  g_module_make_resident(module.get());
  loaded.module = module.release();
  return loaded;
}

}  // namespace tallowmere
