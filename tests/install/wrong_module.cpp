// Stands in for an engine module of another build: the loader must refuse it by its tag, so the
// factory ends the program if it is ever reached.
#include <cstdlib>

#ifdef TEST_MODULE_TAG
extern "C" __attribute__((visibility("default"))) const char* const tallowmere_engine_build_tag =
    TEST_MODULE_TAG;
#endif

extern "C" __attribute__((visibility("default"))) void* tallowmere_make_engine_facility(
    const void*) {
  std::abort();
}
