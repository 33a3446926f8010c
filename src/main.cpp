#include <cstdio>
#include <string>
#include <vector>

#include "app/args_message.hpp"
#include "app/gtk_module.hpp"
#include "platform/private_module.hpp"
#include "platform/stdout_log.hpp"

// Needs no toolkit library itself (see gtk_module.hpp): it logs its arguments and hands over to
// the module, found beside it or in its private lib folder and checked by its tag.
int main(int argc, char** argv) {
  using namespace tallowmere;
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  StdoutLog().write(argsMessage(args));
  PrivateModule module =
      loadPrivateModule(kGtkModuleFile, "the program's GTK module", kGtkTagSymbol, kGtkModuleTag);
  void* entry = module ? module.symbol(kGtkMainSymbol) : nullptr;
  if (entry == nullptr) {
    std::fprintf(stderr, "Tallowmere cannot start: %s\n", module.error.c_str());
    return 1;
  }
  return reinterpret_cast<GtkMain>(entry)(argc, argv);
}
