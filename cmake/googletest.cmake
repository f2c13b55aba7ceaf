# GoogleTest, built once for every test program. Added before the libraries so
# that the build starts its one long file first instead of waiting on it at
# the end.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
if(NOT WIN32)
  # under the sanitizers that file takes a minute at -O2; it is built like the
  # tests' own code (still instrumented)
  target_compile_options(gtest PRIVATE -O0)
endif()
