# Delay-import libraries for the system libraries the launcher uses (Windows
# builds).
#
# The loader resolves a program's static imports before any of its code
# runs, searching the program's own folder first, and under Wine even the
# dependencies of the system's own libraries are searched there: a library
# of such a name in the download folder the launcher runs from would be
# loaded with the launcher's (usually elevated) rights. The launcher
# therefore imports statically only kernel32 and the C runtime; every other
# system library is linked through a delay-import library made here and
# loaded on first use, from the system folder, after the process start-up has
# restricted the library search (platform/library_search.cc). Link
# `quor_delay_<name>` instead of `<name>`; the launcher's import table is
# checked by a scenario test.
#
# Each library is made from the toolchain's own import library: every
# function it exports is listed in a .def file (32-bit names keep their
# stdcall decoration and are imported undecorated).
set(QUOR_DELAY_IMPORTS advapi32 comctl32 crypt32 gdi32 ole32 oleaut32 rpcrt4 shell32 user32 version wininet)

function(quor_delay_import name)
  set(folder ${CMAKE_BINARY_DIR}/delay_imports)
  set(def ${folder}/${name}.def)
  set(library ${folder}/lib${name}_delay.a)
  execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=lib${name}.a
                  OUTPUT_VARIABLE import_library OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS "${import_library}")
    message(FATAL_ERROR "no import library lib${name}.a in the toolchain")
  endif()
  execute_process(COMMAND ${CMAKE_NM} -g ${import_library}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${CMAKE_NM} could not read ${import_library}")
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(prefix "__imp_")
    set(flags -m i386:x86-64)
  else()
    set(prefix "__imp__")
    set(flags -m i386 -k)
  endif()
  string(REGEX MATCHALL " I ${prefix}[A-Za-z0-9_@?$]+" imports "${symbols}")
  list(REMOVE_DUPLICATES imports)
  list(SORT imports)
  set(text "LIBRARY ${name}.dll\nEXPORTS\n")
  foreach(import IN LISTS imports)
    string(REPLACE " I ${prefix}" "" export "${import}")
    string(APPEND text "${export}\n")
  endforeach()
  file(WRITE ${def}.new "${text}")
  file(COPY_FILE ${def}.new ${def} ONLY_IF_DIFFERENT)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${import_library})
  add_custom_command(
    OUTPUT ${library}
    COMMAND ${CMAKE_DLLTOOL} ${flags} -d ${def} -y ${library}
    DEPENDS ${def}
    COMMENT "Delay-import library for ${name}.dll")
  add_custom_target(quor_delay_${name}_library DEPENDS ${library})
  add_library(quor_delay_${name} INTERFACE)
  target_link_libraries(quor_delay_${name} INTERFACE ${library})
  add_dependencies(quor_delay_${name} quor_delay_${name}_library)
endfunction()

if(WIN32)
  foreach(name IN LISTS QUOR_DELAY_IMPORTS)
    quor_delay_import(${name})
  endforeach()
endif()
