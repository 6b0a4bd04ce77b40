# Windows Installer packages built with wixl, in the flavour of the target:
# x64 for the x86_64 launcher, x86 for the i686 one.

if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(QUOR_PACKAGE_ARCH x64)
  set(QUOR_PACKAGE_BITS 64)
else()
  set(QUOR_PACKAGE_ARCH x86)
  set(QUOR_PACKAGE_BITS 32)
endif()

# quor_package(OUTPUT file SOURCE wxs WORKDIR dir [ARCH x86|x64] [DEFINES VAR=VALUE...]
#              [DEPENDS ...])
# wixl resolves file sources relative to the .wxs, so the source is copied
# into WORKDIR, beside the files the package takes. Anything wixl reports as
# CRITICAL (a dropped element) fails the build.
function(quor_package)
  cmake_parse_arguments(ARG "" "OUTPUT;SOURCE;WORKDIR;ARCH" "DEFINES;DEPENDS" ${ARGN})
  if(NOT ARG_ARCH)
    set(ARG_ARCH ${QUOR_PACKAGE_ARCH})
  endif()
  set(defines)
  foreach(d IN LISTS ARG_DEFINES)
    list(APPEND defines -D "${d}")
  endforeach()
  get_filename_component(name ${ARG_SOURCE} NAME)
  configure_file(${ARG_SOURCE} ${ARG_WORKDIR}/${name} COPYONLY)
  add_custom_command(
    OUTPUT ${ARG_OUTPUT}
    COMMAND ${QUOR_SOURCE_DIR}/tools/lib/run-wixl -a ${ARG_ARCH}
            -D Arch=${ARG_ARCH} ${defines} -o ${ARG_OUTPUT} ${ARG_WORKDIR}/${name}
    DEPENDS ${ARG_WORKDIR}/${name} ${QUOR_SOURCE_DIR}/tools/lib/run-wixl ${ARG_DEPENDS}
    COMMENT "Building package ${ARG_OUTPUT}"
    VERBATIM)
endfunction()
