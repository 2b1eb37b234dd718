# Installs one of the product's shared libraries the way a C++ library is
# consumed on Debian:
#   <Name>_Runtime      the versioned library and its SONAME link
#   <Name>_Development  the unversioned link, the public headers, a CMake
#                       package (<Name>::<Name>, same-major versions) and a
#                       pkg-config file
# Only the library itself is exported: what it links privately (Common, the
# decoder, ICU, libpng) is inside it or loaded with it, never part of its
# interface. The product's libraries whose headers its own public headers
# include (DEPENDS) are: its CMake package finds theirs, its pkg-config file
# requires theirs.
include(CMakePackageConfigHelpers)

set(DRAVIK_LIBRARY_INSTALL_TEMPLATES ${CMAKE_CURRENT_LIST_DIR})

# dravik_install_library(<target> HEADERS <dir of the public headers>
#                        PKG_CONFIG <name> DESCRIPTION <one line>
#                        [DEPENDS <installed library target>...])
function(dravik_install_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "HEADERS;PKG_CONFIG;DESCRIPTION" "DEPENDS")
  get_target_property(version ${target} VERSION)
  set_target_properties(${target} PROPERTIES DRAVIK_PKG_CONFIG_NAME ${arg_PKG_CONFIG})
  set(runtime ${target}_Runtime)
  set(development ${target}_Development)
  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${target})
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/install)

  add_library(${target}::${target} ALIAS ${target})
  # The build tree mirrors the install (InstallLayout.cmake).
  set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${DRAVIK_BUILD_LIBDIR})

  # Shared objects are not executables: Debian installs them 0644.
  install(TARGETS ${target} EXPORT ${target}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
      COMPONENT ${runtime} NAMELINK_COMPONENT ${development})
  install(DIRECTORY ${arg_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT ${development})

  install(EXPORT ${target}Targets NAMESPACE ${target}:: DESTINATION ${package_dir} COMPONENT ${development})
  set(PACKAGE_NAME ${target})
  set(PACKAGE_DEPENDENCIES "")
  set(pc_requires "")
  foreach(dependency IN LISTS arg_DEPENDS)
    get_target_property(dependency_version ${dependency} VERSION)
    get_target_property(dependency_pc ${dependency} DRAVIK_PKG_CONFIG_NAME)
    if(NOT dependency_pc)
      message(FATAL_ERROR "${target} depends on ${dependency}, which is not installed as a library (yet)")
    endif()
    string(APPEND PACKAGE_DEPENDENCIES "find_dependency(${dependency} ${dependency_version} CONFIG)\n")
    list(APPEND pc_requires "${dependency_pc} >= ${dependency_version}")
  endforeach()
  if(PACKAGE_DEPENDENCIES)
    string(PREPEND PACKAGE_DEPENDENCIES "include(CMakeFindDependencyMacro)\n")
  endif()
  configure_package_config_file(${DRAVIK_LIBRARY_INSTALL_TEMPLATES}/LibraryConfig.cmake.in
    ${generated}/${target}Config.cmake INSTALL_DESTINATION ${package_dir} NO_SET_AND_CHECK_MACRO)
  write_basic_package_version_file(${generated}/${target}ConfigVersion.cmake
    VERSION ${version} COMPATIBILITY SameMajorVersion)
  install(FILES ${generated}/${target}Config.cmake ${generated}/${target}ConfigVersion.cmake
    DESTINATION ${package_dir} COMPONENT ${development})

  # pkg-config names absolute paths, and the prefix is only known when
  # installing (cmake --install --prefix, the packages' /usr): everything else
  # is filled in now, the prefix by the install step, which writes the file
  # straight to its destination (no shared file in the build tree that two
  # installs at once could both write).
  set(PC_NAME ${arg_PKG_CONFIG})
  set(PC_DESCRIPTION ${arg_DESCRIPTION})
  set(PC_VERSION ${version})
  get_target_property(PC_LIBRARY ${target} OUTPUT_NAME)
  if(NOT PC_LIBRARY)
    set(PC_LIBRARY ${target})
  endif()
  # A field of its own line, or nothing for a library that requires none.
  set(PC_REQUIRES "")
  if(pc_requires)
    list(JOIN pc_requires ", " pc_requires)
    set(PC_REQUIRES "\nRequires: ${pc_requires}")
  endif()
  set(prefix "@prefix@")
  configure_file(${DRAVIK_LIBRARY_INSTALL_TEMPLATES}/library.pc.in ${generated}/${arg_PKG_CONFIG}.pc.in @ONLY)
  set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  install(CODE "
    set(destination \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${pc_dir}/${arg_PKG_CONFIG}.pc\")
    file(READ \"${generated}/${arg_PKG_CONFIG}.pc.in\" text)
    string(REPLACE \"@prefix@\" \"\${CMAKE_INSTALL_PREFIX}\" text \"\${text}\")
    message(STATUS \"Installing: \${destination}\")
    file(WRITE \"\${destination}\" \"\${text}\")
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${destination}\")
  " COMPONENT ${development})
endfunction()
