# Compiler settings shared by every target of the project, and helpers to
# declare libraries and their unit tests.

get_filename_component(QUOR_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/.. REALPATH)

add_library(quor_options INTERFACE)
target_include_directories(quor_options INTERFACE ${QUOR_SOURCE_DIR}/src
                                                  ${CMAKE_BINARY_DIR}/generated)
target_compile_options(quor_options INTERFACE
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra -Wshadow -Wformat=2 -Wno-format-nonliteral>
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual>)
# Reproducible output: no build paths in the image (source paths become
# relative to the tree), no link time stamp.
target_compile_options(quor_options INTERFACE
  $<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${QUOR_SOURCE_DIR}/=
                              -ffile-prefix-map=${CMAKE_BINARY_DIR}/=build/>)
if(QUOR_WARNINGS_AS_ERRORS)
  target_compile_options(quor_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-Werror>)
endif()

# The launcher's resource ids (resources/resource_ids.h), shared by the
# resource script, the code and the tests.
add_library(quor_resource_ids INTERFACE)
target_include_directories(quor_resource_ids INTERFACE ${QUOR_SOURCE_DIR}/resources)

if(WIN32)
  # Wide and narrow Windows calls are chosen explicitly; UNICODE stays off.
  target_compile_definitions(quor_options INTERFACE
    WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601 _WIN32_IE=0x0800
    __USE_MINGW_ANSI_STDIO=1 STRICT)
  # System functions are called through their import thunks, not through
  # their import address slots (__imp_ pointers). For the 32-bit target, ld
  # drops the thunk of an import library member when only its slot is
  # referenced; in a delay-import library the slot's first value is that
  # thunk's lazy-binding stub, so the slot would hold 0 and the first call
  # of the function would jump to address 0 (tools/check-image checks every
  # slot of the shipped image).
  target_compile_definitions(quor_options INTERFACE DECLSPEC_IMPORT=)
  # No MinGW runtime DLL beside the program: everything static.
  target_link_options(quor_options INTERFACE -static -static-libgcc -static-libstdc++
                                             -Wl,--no-insert-timestamp)
  # What nothing calls stays out of the programs (the C++ runtime is linked
  # statically).
  target_compile_options(quor_options INTERFACE
    $<$<COMPILE_LANGUAGE:C,CXX>:-ffunction-sections -fdata-sections>)
  target_link_options(quor_options INTERFACE -Wl,--gc-sections)
endif()

if(QUOR_SANITIZE)
  set(QUOR_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
                           -fno-omit-frame-pointer)
  target_compile_options(quor_options INTERFACE ${QUOR_SANITIZER_FLAGS})
  target_link_options(quor_options INTERFACE ${QUOR_SANITIZER_FLAGS})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Coverage for the fuzz targets must reach into the libraries they drive.
    target_compile_options(quor_options INTERFACE -fsanitize=fuzzer-no-link)
  endif()
endif()

# quor_library(name SOURCES ... DEPS ...)
function(quor_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC quor_options ${ARG_DEPS})
endfunction()

# quor_unittest(name SOURCES ... DEPS ... [TEST_NAME test] [LABELS ...])
# One test executable, registered as one CTest test (named TEST_NAME, else
# after the executable). Under a Windows build it runs through the wine
# emulator with a warm wineserver.
function(quor_unittest name)
  if(NOT QUOR_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TEST_NAME" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_TEST_NAME)
    set(ARG_TEST_NAME ${name})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quor_options ${ARG_DEPS} GTest::gtest GTest::gmock
                                        quor_gtest_main)
  add_test(NAME ${ARG_TEST_NAME} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${ARG_TEST_NAME} PROPERTIES LABELS "unit;${ARG_LABELS}" TIMEOUT 300)
  if(WIN32)
    set_tests_properties(${ARG_TEST_NAME} PROPERTIES FIXTURES_REQUIRED wine_unit)
  endif()
endfunction()

# quor_fuzzer(name SOURCES ... DEPS ...)
# A libFuzzer target of the host build (clang only). CTest runs it briefly over
# its seed corpus (fuzz/<name>/ beside the sources, when present); long runs
# are made with tools/fuzz.
function(quor_fuzzer name)
  if(WIN32 OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE quor_options ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/${name})
  set(work ${CMAKE_BINARY_DIR}/fuzz/${name})
  file(MAKE_DIRECTORY ${work})
  if(EXISTS ${corpus})
    add_test(NAME ${name}.smoke COMMAND ${name} -runs=20000 -max_total_time=60 ${work} ${corpus})
  else()
    add_test(NAME ${name}.smoke COMMAND ${name} -runs=20000 -max_total_time=60 ${work})
  endif()
  set_tests_properties(${name}.smoke PROPERTIES LABELS "fuzz" TIMEOUT 120)
endfunction()

# quor_versioned_exe(target FILEVERSION a.b.c.d [OUTPUT_NAME name]
#                    [OUTPUT_DIRECTORY dir] [DESCRIPTION text])
# A tiny Windows program (it exits with 0) whose version resource carries the
# given file and product version: a stand-in for the programs whose versions
# the launcher reads. Windows builds only.
function(quor_versioned_exe target)
  cmake_parse_arguments(ARG "" "FILEVERSION;OUTPUT_NAME;OUTPUT_DIRECTORY;DESCRIPTION" "" ${ARGN})
  if(NOT ARG_FILEVERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    message(FATAL_ERROR "quor_versioned_exe(${target}): FILEVERSION must be a.b.c.d")
  endif()
  if(NOT ARG_OUTPUT_NAME)
    set(ARG_OUTPUT_NAME ${target})
  endif()
  if(NOT ARG_DESCRIPTION)
    set(ARG_DESCRIPTION "Quor stand-in ${ARG_FILEVERSION}")
  endif()
  string(REPLACE "." "," versioned_commas ${ARG_FILEVERSION})
  set(versioned_version ${ARG_FILEVERSION})
  set(versioned_name ${ARG_OUTPUT_NAME})
  set(versioned_description ${ARG_DESCRIPTION})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${QUOR_SOURCE_DIR}/tests/helpers/versioned/versioned.rc.in ${script} @ONLY)
  add_executable(${target} ${QUOR_SOURCE_DIR}/tests/helpers/versioned/versioned.c ${script})
  target_link_libraries(${target} PRIVATE quor_options)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  if(ARG_OUTPUT_DIRECTORY)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
  endif()
endfunction()
