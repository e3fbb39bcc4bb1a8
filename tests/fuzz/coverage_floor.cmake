# Replays a fuzz target's seed folder once and fails when the coverage it
# reports is below MIN: a target whose libraries were built without the
# coverage hooks sees little beyond its own harness.
# cmake -DTARGET=<program> -DSEEDS=<folder> -DMIN=<points> -P coverage_floor.cmake
execute_process(COMMAND ${TARGET} -runs=0 ${SEEDS} OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE rc)
string(REGEX MATCH "INITED cov: ([0-9]+)" found "${out}")
if(NOT rc EQUAL 0 OR NOT found)
  message(FATAL_ERROR "${TARGET} did not replay its seeds (exit ${rc}):\n${out}")
endif()
if(CMAKE_MATCH_1 LESS MIN)
  message(FATAL_ERROR "${TARGET} reaches ${CMAKE_MATCH_1} coverage points over its seeds, fewer than ${MIN}: "
                      "are the libraries it links built with the coverage hooks?")
endif()
message(STATUS "${TARGET}: ${CMAKE_MATCH_1} coverage points over its seeds (at least ${MIN})")
