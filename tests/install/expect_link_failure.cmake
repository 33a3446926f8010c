# Builds a target that must fail to link because of one undefined symbol, and passes only if it
# fails for that reason.
# Usage: cmake -DBUILD_DIR=... -DTARGET=... -DSYMBOL=... -P expect_link_failure.cmake
execute_process(
  COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "${TARGET} linked, though it needs ${SYMBOL}, which nothing it links defines")
endif()
# GNU ld: "undefined reference to `f()'"; gold and lld: "undefined symbol: f()".
string(REGEX MATCH "undefined (reference to|symbol:) [`']?${SYMBOL}" found "${output}")
if(NOT found)
  message(FATAL_ERROR "${TARGET} failed, but not for want of ${SYMBOL}:\n${output}")
endif()
message(STATUS "${TARGET} does not link: ${found}")
