# Where the product goes once installed, and the same layout inside the build
# tree: programs in bin/, the shared libraries in the library directory, the
# lens archive in share/dravik/. A program then finds its data by one relative
# path from its own location, built or installed.

# Debian's multiarch library directory under every prefix, not only /usr:
# Debian's loader, pkg-config and CMake search <prefix>/lib/<triplet> under
# /usr/local and /opt alike, and an install into any prefix then has the
# packages' layout.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR} AND EXISTS /etc/debian_version)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)

foreach(_dir BINDIR LIBDIR DATADIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_dir}}")
    message(FATAL_ERROR "CMAKE_INSTALL_${_dir} must be relative to the prefix: the programs find "
                        "their libraries and data relative to their own location")
  endif()
endforeach()

set(DRAVIK_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/dravik)
set(DRAVIK_BUILD_BINDIR ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_BINDIR})
set(DRAVIK_BUILD_LIBDIR ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
# The lens archive the build imports from lensfun's database (tools/develop).
set(DRAVIK_LENS_ARCHIVE ${PROJECT_BINARY_DIR}/${DRAVIK_INSTALL_DATADIR}/lenses.ltarchive)

# Paths from the programs' directory, the same under any prefix.
file(RELATIVE_PATH DRAVIK_PROGRAM_TO_DATADIR /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${DRAVIK_INSTALL_DATADIR})
file(RELATIVE_PATH DRAVIK_PROGRAM_TO_LIBDIR /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})

# The programs that ship: built into bin/ with a run path relative to
# themselves, which holds in the build tree and in an install into any prefix
# alike, so that the install copies them as they are.
function(dravik_ship_programs)
  foreach(program IN LISTS ARGN)
    set_target_properties(${program} PROPERTIES
      RUNTIME_OUTPUT_DIRECTORY ${DRAVIK_BUILD_BINDIR}
      INSTALL_RPATH "$ORIGIN/${DRAVIK_PROGRAM_TO_LIBDIR}"
      BUILD_WITH_INSTALL_RPATH ON)
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Programs)
  endforeach()
endfunction()
