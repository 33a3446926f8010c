// A stand-in for the engine's library in two versions, as an upgrade brings them: each exports
// only its own version's entry.
#include <cstdio>

#if STANDIN_VERSION == 1
extern "C" __attribute__((visibility("default"))) void standin_engine_v1() {
  std::fputs("stand-in engine 1 loaded\n", stderr);
}
#else
extern "C" __attribute__((visibility("default"))) void standin_engine_v2() {
  std::fputs("stand-in engine 2 loaded\n", stderr);
}
#endif
