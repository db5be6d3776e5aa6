# Libraries from Debian's packages, found through pkg-config. The .pc files of
# duktape and polyclipping carry unreliable versions, so no version is asked.
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

foreach(dep IN ITEMS duktape polyclipping dxflib libusb-1.0 hidapi-hidraw libcrypto)
  string(MAKE_C_IDENTIFIER "${dep}" var)
  string(TOUPPER "${var}" var)
  pkg_check_modules(${var} QUIET IMPORTED_TARGET GLOBAL ${dep})
  if(${var}_FOUND)
    add_library(korv::${dep} ALIAS PkgConfig::${var})
  endif()
endforeach()

# The settings password verifier hashes with OpenSSL's libcrypto.
if(NOT TARGET korv::libcrypto)
  message(FATAL_ERROR "libcrypto not found through pkg-config (Debian package libssl-dev; run scripts/setup)")
endif()
