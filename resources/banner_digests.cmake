# cmake -D LANGUAGES=<tag>:<lang>,... -D BANNER_DIR=<folder> -D STRINGS_DIR=<folder>
#       -D OUTPUT=<file.rc> -P banner_digests.cmake
#
# Writes the resource script of the banner digests: for each user-interface
# language <tag>:<lang> a string table in the language of STRINGS_DIR/strings_<lang>.rc
# (its LANGUAGE statement taken from that file, so the two cannot part) that
# holds IDS_BANNER_DIGEST, the SHA-256 in lower-case hex of the language's
# banner picture <BANNER_DIR>/QuorBanner_<tag>.jpg. The launcher keeps a
# downloaded banner only when its digest equals that string.

foreach(var LANGUAGES BANNER_DIR STRINGS_DIR OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "banner_digests.cmake: ${var} is not set")
  endif()
endforeach()

string(REPLACE "," ";" languages "${LANGUAGES}")

set(script "// Written by resources/banner_digests.cmake from the banner pictures of the\n")
string(APPEND script "// build (QUOR_BANNER_DIR); changes are lost with the next build.\n")
foreach(language IN LISTS languages)
  string(REPLACE ":" ";" parts ${language})
  list(GET parts 0 tag)
  list(GET parts 1 suffix)
  set(picture ${BANNER_DIR}/QuorBanner_${tag}.jpg)
  set(strings ${STRINGS_DIR}/strings_${suffix}.rc)
  if(NOT EXISTS ${picture})
    message(FATAL_ERROR "banner_digests.cmake: no banner picture ${picture}")
  endif()
  file(STRINGS ${strings} statement REGEX "^LANGUAGE ")
  list(LENGTH statement count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "banner_digests.cmake: ${strings} needs exactly one LANGUAGE statement")
  endif()
  file(SHA256 ${picture} digest)
  string(APPEND script "\n// QuorBanner_${tag}.jpg\n${statement}\nSTRINGTABLE\nBEGIN\n"
                       "  IDS_BANNER_DIGEST \"${digest}\"\nEND\n")
endforeach()
file(WRITE ${OUTPUT} "${script}")
