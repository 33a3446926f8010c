#pragma once

#include "core/facilities/web_view_facility.hpp"
#include "engine_abi/engine_host.hpp"

#ifndef TALLOWMERE_BUILD_TAG
#error "TALLOWMERE_BUILD_TAG must be set by the build"
#endif

// What the engine module exports, looked up by name once it is loaded: a pointer to its build
// tag, which must equal the executable's before anything else of it is used, and the factory of
// a facility.
// The module's file is named by its build's tag, as src/engine/CMakeLists.txt names it.
inline constexpr const char* kEngineModulePrefix = "libtallowmere-webkit";
inline constexpr const char* kEngineModuleFile = "libtallowmere-webkit-" TALLOWMERE_BUILD_TAG ".so";
inline constexpr const char* kEngineTagSymbol = "tallowmere_engine_build_tag";
inline constexpr const char* kEngineFactorySymbol = "tallowmere_make_engine_facility";
inline constexpr const char* kEngineBuildTag = TALLOWMERE_BUILD_TAG;

extern "C" __attribute__((visibility("default"))) const char* const tallowmere_engine_build_tag;
// A new facility, owned by the caller, or null where the host is not one the module can use; plain
// pointers, so that the call is the same for any module whatever it was built with.
extern "C" __attribute__((visibility("default"))) tallowmere::WebViewFacility*
tallowmere_make_engine_facility(const tallowmere::EngineHost* host);
