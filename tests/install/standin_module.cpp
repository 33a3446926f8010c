// Stands in for an engine module built against version 2 of the stand-in engine library: it
// carries this build's tag, reports which library it was loaded with, and makes no facility.
extern "C" void standin_engine_v2();

extern "C" __attribute__((visibility("default"))) const char* const tallowmere_engine_build_tag =
    TALLOWMERE_BUILD_TAG;

extern "C" __attribute__((visibility("default"))) void* tallowmere_make_engine_facility(
    const void*) {
  standin_engine_v2();
  return nullptr;
}
