# The raw decoder: a position-independent static LibRaw built once per machine by
# scripts/build-libraw.sh into a cache outside the build tree. DRAVIK_LIBRAW_PREFIX
# points at an existing build instead.
set(DRAVIK_LIBRAW_PREFIX "" CACHE PATH "Prefix of a built decoder (include/libraw, lib/libraw_r.a)")

if(NOT DRAVIK_LIBRAW_PREFIX)
  execute_process(
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/build-libraw.sh
    OUTPUT_VARIABLE _libraw_out
    RESULT_VARIABLE _libraw_result
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _libraw_result EQUAL 0)
    message(FATAL_ERROR "Building the raw decoder failed (scripts/build-libraw.sh)")
  endif()
  string(REGEX REPLACE ".*\n" "" _libraw_prefix "${_libraw_out}")
  set(DRAVIK_LIBRAW_PREFIX "${_libraw_prefix}" CACHE PATH "" FORCE)
endif()

if(NOT EXISTS "${DRAVIK_LIBRAW_PREFIX}/lib/libraw_r.a")
  message(FATAL_ERROR "No decoder at ${DRAVIK_LIBRAW_PREFIX}")
endif()
message(STATUS "Raw decoder: ${DRAVIK_LIBRAW_PREFIX}")

find_package(ZLIB REQUIRED)
find_package(JPEG REQUIRED)
find_package(Threads REQUIRED)

add_library(LibRaw::LibRaw STATIC IMPORTED GLOBAL)
set_target_properties(LibRaw::LibRaw PROPERTIES
  IMPORTED_LOCATION "${DRAVIK_LIBRAW_PREFIX}/lib/libraw_r.a"
  INTERFACE_INCLUDE_DIRECTORIES "${DRAVIK_LIBRAW_PREFIX}/include"
  INTERFACE_COMPILE_DEFINITIONS "USE_ZLIB;USE_JPEG"
  INTERFACE_LINK_LIBRARIES "ZLIB::ZLIB;JPEG::JPEG;Threads::Threads;m")

# The decoder's own converter, built beside the library from the same source. Only
# the agreement test and the road benchmark run it; nothing installed uses it.
# Empty when the prefix holds none (an older or hand-made decoder build).
set(DRAVIK_DCRAW_EMU "")
if(EXISTS "${DRAVIK_LIBRAW_PREFIX}/bin/dcraw_emu")
  set(DRAVIK_DCRAW_EMU "${DRAVIK_LIBRAW_PREFIX}/bin/dcraw_emu")
endif()
