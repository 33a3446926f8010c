// Stands in for an engine module whose libraries take long to load: its initialiser runs inside
// the loader's call, as the engine libraries' do, says so and sleeps. It carries this build's
// tag and makes no facility.
#include <unistd.h>

#include <cstdio>

namespace {

constexpr unsigned kLoadSeconds = 30;

__attribute__((constructor)) void loadSlowly() {
  std::fputs("slow engine module loading\n", stderr);
  ::sleep(kLoadSeconds);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* const tallowmere_engine_build_tag =
    TALLOWMERE_BUILD_TAG;

extern "C" __attribute__((visibility("default"))) void* tallowmere_make_engine_facility(
    const void*) {
  return nullptr;
}
