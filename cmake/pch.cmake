# Precompiled headers. The system and library headers that nearly every file
# reads (windows.h, the standard library, GoogleTest) are compiled once per
# set of flags, by a small target of their own, and the other targets reuse
# that header:
#   molv_pch(target...)       the program's and the libraries' flags
#   molv_pch_test(target...)  the test programs' flags (-O0, GoogleTest)
# A header's change still rebuilds every file that reads it. MOLV_PCH=OFF
# builds without them; a file that must see its own macros before windows.h
# opts out with the source property SKIP_PRECOMPILE_HEADERS.
option(MOLV_PCH "Precompile the common system headers" ON)

set(MOLV_PCH_HEADERS <algorithm> <functional> <memory> <new> <string> <vector>
    <stdio.h> <stdlib.h> <string.h>)
if(WIN32)
  list(PREPEND MOLV_PCH_HEADERS <windows.h>)
endif()
list(TRANSFORM MOLV_PCH_HEADERS PREPEND "$<$<COMPILE_LANGUAGE:CXX>:")
list(TRANSFORM MOLV_PCH_HEADERS APPEND ">")

if(MOLV_PCH)
  add_library(molv_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
  target_precompile_headers(molv_pch PRIVATE ${MOLV_PCH_HEADERS})
endif()

function(molv_pch)
  if(MOLV_PCH)
    foreach(_t ${ARGN})
      target_precompile_headers(${_t} REUSE_FROM molv_pch)
    endforeach()
  endif()
endfunction()

# the test programs' producer: the same flags as molv_test_folder gives them
if(MOLV_PCH)
  add_library(molv_pch_test OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)
  target_compile_options(molv_pch_test PRIVATE -O0)
  target_link_libraries(molv_pch_test PRIVATE GTest::gtest)
  target_precompile_headers(molv_pch_test PRIVATE ${MOLV_PCH_HEADERS}
                            "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h>>")
endif()

function(molv_pch_test)
  if(MOLV_PCH)
    foreach(_t ${ARGN})
      target_precompile_headers(${_t} REUSE_FROM molv_pch_test)
    endforeach()
  endif()
endfunction()
