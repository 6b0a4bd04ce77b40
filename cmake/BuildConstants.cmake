# The one place that fixes what this build is. Everything else derives from
# these values: the generated header core/base/build_constants.h for the code, the
# preprocessor variables of the embedded packages, and the version resource.

set(QUOR_PRODUCT_VERSION "9.3.0_17" CACHE STRING "The product version: major.minor.micro_update")
set(QUOR_BUILD_NUMBER 21 CACHE STRING "The build number")
set(QUOR_PACKAGE_KIND "qpk")
set(QUOR_UPDATER_VERSION "2.8.93.21")  # the updater package this build carries
# The maker's web site: host of the verification page opened after an
# installation.
set(QUOR_WEB_SITE "www.quorsoft.example" CACHE STRING "Host of the maker's web site")
# The host of the maker's services (the latest-version document).
set(QUOR_SERVICES_HOST "services.quorsoft.example" CACHE STRING "Host of the maker's services")

# The maker's download server, which holds the options document of each build.
set(QUOR_DOWNLOAD_HOST "download.quorsoft.example" CACHE STRING "Host of the maker's download server")
# The status ping: the production metrics service (scheme and host), the
# domains whose hosts may receive the machine's data, and the proof-of-origin
# values that tell the service which kind of sender posted a document. The
# release build passes its own token; the default marks a development build.
set(QUOR_METRICS_ADDRESS "https://metrics.quorsoft.example" CACHE STRING "Production metrics service")
set(QUOR_ALLOWED_HOSTS "quorsoft.example" CACHE STRING "Domains the ping and the country lookup may reach (;-separated)")
set(QUOR_PING_TOKEN "0d0d0d" CACHE STRING "Proof-of-origin number of the production ping (six hex digits)")
set(QUOR_PING_WORD_HTTPS "qstage" CACHE STRING "Proof-of-origin word for another https status address")
set(QUOR_PING_WORD_PLAIN "qdev" CACHE STRING "Proof-of-origin word for a status address without https")
if(NOT QUOR_PING_TOKEN MATCHES "^[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f]$")
  message(FATAL_ERROR "QUOR_PING_TOKEN must be six lower-case hexadecimal digits")
endif()
if(NOT QUOR_METRICS_ADDRESS MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?$")
  message(FATAL_ERROR "QUOR_METRICS_ADDRESS must be https:// and a host")
endif()

foreach(host QUOR_WEB_SITE QUOR_SERVICES_HOST QUOR_DOWNLOAD_HOST)
  if(NOT ${host} MATCHES "^[A-Za-z0-9.-]+(:[0-9]+)?$")
    message(FATAL_ERROR "${host} must be a host name, optionally with a port")
  endif()
endforeach()

# --- derived values -----------------------------------------------------------
if(NOT QUOR_PRODUCT_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)_([0-9]+)$")
  message(FATAL_ERROR "QUOR_PRODUCT_VERSION must read major.minor.micro_update")
endif()
set(QUOR_VERSION_MAJOR ${CMAKE_MATCH_1})
set(QUOR_VERSION_MINOR ${CMAKE_MATCH_2})
set(QUOR_VERSION_MICRO ${CMAKE_MATCH_3})
set(QUOR_VERSION_UPDATE ${CMAKE_MATCH_4})
# The update as a number: "02" is 2 (math reads a leading zero as decimal).
math(EXPR QUOR_VERSION_UPDATE_NUMBER "${QUOR_VERSION_UPDATE}")
set(QUOR_FAMILY_NUMBER ${QUOR_VERSION_MINOR})
set(QUOR_FAMILY "${QUOR_VERSION_MAJOR}.${QUOR_VERSION_MINOR}")
if(QUOR_BUILD_NUMBER LESS 10)
  set(QUOR_FULL_VERSION "${QUOR_PRODUCT_VERSION}-b0${QUOR_BUILD_NUMBER}")
else()
  set(QUOR_FULL_VERSION "${QUOR_PRODUCT_VERSION}-b${QUOR_BUILD_NUMBER}")
endif()
if(NOT QUOR_UPDATER_VERSION MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "QUOR_UPDATER_VERSION must be four dotted numbers")
endif()

# The product code of the package this build carries, by the rule the
# launcher finds an installed version's code with (core/removal/product_code.cc):
# the package's bitness, then the version's numbers, the update with at least
# two digits.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(product_bits 64)
else()
  set(product_bits 32)
endif()
if(QUOR_VERSION_UPDATE_NUMBER LESS 10)
  set(update2 "0${QUOR_VERSION_UPDATE_NUMBER}")
else()
  set(update2 "${QUOR_VERSION_UPDATE_NUMBER}")
endif()
set(QUOR_PRODUCT_CODE
    "{7E3B91C5-62AD-4F08-9B1E-3A8${product_bits}${QUOR_VERSION_MAJOR}${QUOR_VERSION_MINOR}${QUOR_VERSION_MICRO}${update2}F0}")

# Windows Installer versions are numeric: major.minor.build with build < 65536.
math(EXPR QUOR_MSI_BUILD "${QUOR_VERSION_MICRO} * 1000 + ${QUOR_VERSION_UPDATE}")
set(QUOR_MSI_VERSION "${QUOR_VERSION_MAJOR}.${QUOR_VERSION_MINOR}.${QUOR_MSI_BUILD}.${QUOR_BUILD_NUMBER}")
# Comma form for VERSIONINFO.
set(QUOR_VERSIONINFO "${QUOR_VERSION_MAJOR},${QUOR_VERSION_MINOR},${QUOR_MSI_BUILD},${QUOR_BUILD_NUMBER}")
