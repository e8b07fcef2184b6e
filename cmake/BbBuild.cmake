# Build helpers shared by every folder.

if(BB_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(BB_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT BB_SANITIZE STREQUAL "")
  message(FATAL_ERROR "BB_SANITIZE must be address, thread or empty")
endif()

# The board's C library has 64-bit file offsets (cards are larger than 2 GiB)
# and 64-bit time (its clock and the dates it records go past 2038); a
# 32-bit glibc build asks for both. No record that crosses a process holds
# a time_t, so the records stay as they are.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)
endif()
# A build for another machine, whose tests run under emulation beside the
# host's own programs.
if(CMAKE_CROSSCOMPILING)
  add_compile_definitions(BB_CROSS_BUILD=1)
endif()

if(BB_TARGET_BOARD)
  add_compile_definitions(BB_TARGET_BOARD=1)
endif()

# How many times longer than on a quiet plain host build the tests may wait
# for what their programs do: the sanitizers slow programs down, emulation
# more. The tests' one deadline (tests/support) scales by it;
# BB_TEST_TIME_FACTOR in the environment overrides it when a test runs.
if(CMAKE_CROSSCOMPILING)
  set(BB_BUILD_TIME_FACTOR 10)
elseif(BB_SANITIZE STREQUAL "thread")
  set(BB_BUILD_TIME_FACTOR 5)
elseif(BB_SANITIZE STREQUAL "address")
  set(BB_BUILD_TIME_FACTOR 3)
else()
  set(BB_BUILD_TIME_FACTOR 1)
endif()

# Warnings as errors on the project's own code only.
add_library(bb_warnings INTERFACE)
target_compile_options(bb_warnings INTERFACE
  -Wall -Wextra -Werror -Wno-unused-parameter
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)

# bb_program(name SOURCES ... LIBS ...): one of the system's programs.
function(bb_program name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE bb_warnings ${A_LIBS})
endfunction()

# bb_library(name SOURCES ... LIBS ...): a static library of the project.
function(bb_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_link_libraries(${name} PUBLIC ${A_LIBS} PRIVATE bb_warnings)
endfunction()

# bb_gtest(name SOURCES ... LIBS ... [LABELS ...] [THREADED]):
# a GoogleTest binary whose cases CTest runs one by one. THREADED marks tests
# of threaded code, which the test command also runs under ThreadSanitizer.
function(bb_gtest name)
  cmake_parse_arguments(A "THREADED" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE bb_warnings bbtestsupport GTest::gtest GTest::gtest_main ${A_LIBS})
  set(labels ${A_LABELS})
  if(A_THREADED)
    list(APPEND labels threaded)
  endif()
  if(NOT labels)
    set(labels plain)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${labels}" TIMEOUT 300
      ENVIRONMENT "BB_BUILD_DIR=${CMAKE_BINARY_DIR};BB_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# bb_pytest(name script [LABELS ...] [THREADED] [SECONDS n]): a Python test of
# real programs; SECONDS is about how long it runs on a quiet plain build.
function(bb_pytest name script)
  cmake_parse_arguments(A "THREADED" "SECONDS" "LABELS" ${ARGN})
  set(labels ${A_LABELS})
  if(A_THREADED)
    list(APPEND labels threaded)
  endif()
  if(NOT labels)
    set(labels plain)
  endif()
  # "pytest" lets the board build's emulated run leave out the tests of
  # whole programs, which need only the host build's run.
  list(APPEND labels pytest)
  add_test(NAME ${name} COMMAND python3 ${script})
  # These are the long ones, mostly waiting on the programs: started first,
  # the longest first, and the short tests fill the cores around them.
  if(NOT A_SECONDS)
    set(A_SECONDS 10)
  endif()
  math(EXPR cost "1000 + ${A_SECONDS}")
  set_tests_properties(${name} PROPERTIES LABELS "${labels}" TIMEOUT 600 COST ${cost}
    ENVIRONMENT "BB_BUILD_DIR=${CMAKE_BINARY_DIR};BB_SOURCE_DIR=${CMAKE_SOURCE_DIR};BB_BUILD_TIME_FACTOR=${BB_BUILD_TIME_FACTOR};PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/support;PYTHONDONTWRITEBYTECODE=1")
endfunction()

include(GoogleTest)
include(${CMAKE_CURRENT_LIST_DIR}/BbSubdirs.cmake)

# bb_fuzz(name SOURCES ... LIBS ... [CORPUS dir] [SECONDS n]): a libFuzzer target,
# built only in a clang build configured with -DBB_FUZZ=ON. Its test runs the
# fuzzer for a bounded time over the corpus (kept crash inputs included) and
# fails on any crash or sanitizer report.
option(BB_FUZZ "Build the fuzz targets (clang only)" OFF)
add_custom_target(fuzz_all)
function(bb_fuzz name)
  cmake_parse_arguments(A "" "CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT BB_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  if(NOT A_SECONDS)
    set(A_SECONDS 30)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE bb_warnings ${A_LIBS})
  add_dependencies(fuzz_all ${name})
  set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  add_test(NAME ${name}
    COMMAND sh -c "mkdir -p '${work}' && exec '$<TARGET_FILE:${name}>' -max_total_time=${A_SECONDS} -timeout=10 -rss_limit_mb=1024 '${work}' '${A_CORPUS}'")
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()
