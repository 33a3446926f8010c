#include "platform/gtk/private_module.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

namespace tallowmere {

namespace {

#ifndef TALLOWMERE_MODULE_DIR_FROM_BINDIR
#error "TALLOWMERE_MODULE_DIR_FROM_BINDIR must be set by the build"
#endif

using ModuleRef = std::unique_ptr<GModule, decltype(&g_module_close)>;
using TagFunction = const char* (*)();

std::optional<std::filesystem::path> findModule(std::string_view fileName, std::string_view what,
                                                std::string& error) {
  std::error_code code;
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
    if (std::filesystem::exists(candidate, code)) return candidate;
  }
  error = std::string(what) + " " + std::string(fileName) + " is in neither " +
          candidates[0].parent_path().string() + " nor " + candidates[1].parent_path().string();
  return std::nullopt;
}

bool tagMatches(GModule* module, const std::string& path, const char* tagSymbol,
                std::string_view tag, std::string& error) {
  gpointer symbol = nullptr;
  if (!g_module_symbol(module, tagSymbol, &symbol) || symbol == nullptr) {
    error =
        path + " carries no version tag; it was not built for this tallowmere " + std::string(tag);
    return false;
  }
  const char* found = reinterpret_cast<TagFunction>(symbol)();
  if (found == nullptr || std::string_view(found) != tag) {
    error = path + " was built for tallowmere " + (found ? found : "(none)") +
            ", not for this tallowmere " + std::string(tag);
    return false;
  }
  return true;
}

}  // namespace

PrivateModule loadPrivateModule(std::string_view fileName, std::string_view what,
                                const char* tagSymbol, std::string_view tag) {
  PrivateModule loaded;
  const std::optional<std::filesystem::path> found = findModule(fileName, what, loaded.error);
  if (!found) return loaded;
  const std::string path = found->string();
  ModuleRef module(g_module_open(path.c_str(), G_MODULE_BIND_LOCAL), &g_module_close);
  if (!module) {
    loaded.error = g_module_error();
    return loaded;
  }
  if (!tagMatches(module.get(), path, tagSymbol, tag, loaded.error)) return loaded;
  g_module_make_resident(module.get());
  loaded.module = module.release();
  return loaded;
}

}  // namespace tallowmere
