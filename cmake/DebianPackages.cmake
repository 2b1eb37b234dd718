# Debian packages of the product, made by CPack from the install components
# (scripts/package.sh):
#   libdravik1, liblenticor1, libdravikrender1            the shared libraries
#   libdravik-dev, liblenticor-dev, libdravikrender-dev   headers, .so link,
#                                                         CMake package, .pc
#   dravik-tools          dravik, lenticor, develop and the lens archive
# The rendering's library is libDravikRender.so.1, so its packages are named
# after that, as Debian names library packages after their SONAME.
# Each carries /usr/share/doc/<package>/copyright and changelog.gz. Versions are
# native (no Debian revision): the packages are made from this tree itself.

set(DRAVIK_PACKAGE_MAINTAINER "Dravik maintainers <maintainers@dravik.invalid>" CACHE STRING
  "Maintainer field of the Debian packages: Name <address>")

set(dravik_packages libdravik1 libdravik-dev liblenticor1 liblenticor-dev libdravikrender1 libdravikrender-dev
  dravik-tools)
set(dravik_package_of_Dravik_Runtime libdravik1)
set(dravik_package_of_Dravik_Development libdravik-dev)
set(dravik_package_of_Lenticor_Runtime liblenticor1)
set(dravik_package_of_Lenticor_Development liblenticor-dev)
set(dravik_package_of_Render_Runtime libdravikrender1)
set(dravik_package_of_Render_Development libdravikrender-dev)
set(dravik_package_of_Programs dravik-tools)
set(dravik_package_components Dravik_Runtime Dravik_Development Lenticor_Runtime Lenticor_Development
  Render_Runtime Render_Development Programs)

# --- /usr/share/doc/<package>: copyright and the Debian changelog -------------
set(dravik_debian_sources ${CMAKE_CURRENT_LIST_DIR}/debian)
set(dravik_debian_generated ${PROJECT_BINARY_DIR}/debian)

file(READ ${dravik_debian_sources}/copyright-dravik.txt dravik_copyright_ours)
# The decoder's own notice, as its build copies it from the source it was
# built from; libdravik1 contains the decoder.
file(READ ${dravik_debian_sources}/copyright-libraw.txt dravik_copyright_libraw)
if(EXISTS ${DRAVIK_LIBRAW_PREFIX}/COPYRIGHT)
  file(READ ${DRAVIK_LIBRAW_PREFIX}/COPYRIGHT dravik_libraw_notice)
  string(REGEX REPLACE "[ \t]+\n" "\n" dravik_libraw_notice "${dravik_libraw_notice}")
  string(APPEND dravik_copyright_libraw "\nLibRaw's notice:\n\n${dravik_libraw_notice}")
else()
  message(WARNING "No COPYRIGHT beside the decoder in ${DRAVIK_LIBRAW_PREFIX}: "
                  "libdravik1's copyright file names LibRaw's licence without its notice")
endif()
file(READ ${dravik_debian_sources}/copyright-lensfun-data.txt dravik_copyright_lens_data)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${dravik_debian_sources}/copyright-dravik.txt ${dravik_debian_sources}/copyright-libraw.txt
  ${dravik_debian_sources}/copyright-lensfun-data.txt)

set(DRAVIK_DEBIAN_VERSION ${PROJECT_VERSION})
configure_file(${dravik_debian_sources}/changelog.in ${dravik_debian_generated}/changelog @ONLY)
# Debian wants the changelog compressed at the highest level and without a
# time stamp in the gzip header (reproducible packages).
execute_process(
  COMMAND gzip -9 -n -c ${dravik_debian_generated}/changelog
  OUTPUT_FILE ${dravik_debian_generated}/changelog.gz
  RESULT_VARIABLE dravik_gzip_result)
if(NOT dravik_gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip failed on ${dravik_debian_generated}/changelog")
endif()

foreach(component IN LISTS dravik_package_components)
  set(package ${dravik_package_of_${component}})
  set(text "${dravik_copyright_ours}")
  if(package STREQUAL "libdravik1")
    string(APPEND text "\n${dravik_copyright_libraw}")
  elseif(package STREQUAL "dravik-tools")
    string(APPEND text "\n${dravik_copyright_lens_data}")
  endif()
  file(WRITE ${dravik_debian_generated}/${package}/copyright "${text}")
  install(FILES ${dravik_debian_generated}/${package}/copyright ${dravik_debian_generated}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
endforeach()

# libdravik1 contains the decoder, which lintian rightly reports: the reason
# and the override are in the file itself.
install(FILES ${dravik_debian_sources}/libdravik1.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME libdravik1 COMPONENT Dravik_Runtime)

# --- CPack ---------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dravik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Dravik developers")
set(CPACK_PACKAGE_CONTACT "${DRAVIK_PACKAGE_MAINTAINER}")
# The install runs with the packages' own prefix, /usr, whatever the build's
# CMAKE_INSTALL_PREFIX, and under DESTDIR, so that the files that name the
# prefix (pkg-config) name /usr, not the staging area.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 0)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_COMPONENTS_ALL ${dravik_package_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${DRAVIK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Dependencies on Debian's libraries from the binaries themselves
# (dpkg-shlibdeps), and a shlibs file for each library package so that other
# packages depend on it the same way.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The programs and the rendering's library link the libraries of the same
# build, which dpkg-shlibdeps finds here (it cannot know their packages yet):
# the dependencies on libdravik1, liblenticor1 and libdravikrender1 come from
# the components below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${DRAVIK_BUILD_LIBDIR})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

foreach(component IN LISTS dravik_package_components)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${dravik_package_of_${component}})
endforeach()
set(CPACK_DEBIAN_DRAVIK_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LENTICOR_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RENDER_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_DRAVIK_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_LENTICOR_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_RENDER_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION graphics)
# The libraries have the loader's cache updated when they come and go.
set(CPACK_DEBIAN_DRAVIK_RUNTIME_PACKAGE_CONTROL_EXTRA ${dravik_debian_sources}/triggers)
set(CPACK_DEBIAN_LENTICOR_RUNTIME_PACKAGE_CONTROL_EXTRA ${dravik_debian_sources}/triggers)
set(CPACK_DEBIAN_RENDER_RUNTIME_PACKAGE_CONTROL_EXTRA ${dravik_debian_sources}/triggers)

include(CPack)

# The first line of each description is the synopsis, the rest the extended
# description.
cpack_add_component(Dravik_Runtime DISPLAY_NAME "libdravik1"
  DESCRIPTION "raw photo development library
Dravik opens a camera raw file, or its bytes, and hands out the undemosaiced
16-bit sensor data without copying it, with its description: layout, colour
pattern, orientation, black and white levels, colour matrices, as-shot white
balance and shooting metadata. It extracts the embedded preview and converts
white balance to and from temperature and tint. The LibRaw decoder is built
into the library.")
cpack_add_component(Dravik_Development DISPLAY_NAME "libdravik-dev" DEPENDS Dravik_Runtime
  DESCRIPTION "raw photo development library - development files
Dravik opens a camera raw file and hands out its sensor data and description.
This package holds the C++20 headers, the link to the shared library, the
CMake package (find_package(Dravik CONFIG), target Dravik::Dravik) and the
pkg-config file dravik.pc.")
cpack_add_component(Lenticor_Runtime DISPLAY_NAME "liblenticor1"
  DESCRIPTION "lens-correction catalogue library
Lenticor keeps lens records with their distortion, chromatic aberration and
vignetting models in one compact archive file, looks lenses up by maker and
model name and finds the lens a shot was taken with from the names and numbers
its raw file gives.")
cpack_add_component(Lenticor_Development DISPLAY_NAME "liblenticor-dev" DEPENDS Lenticor_Runtime
  DESCRIPTION "lens-correction catalogue library - development files
Lenticor keeps lens records with their correction models in an archive file
and finds lenses in it. This package holds the C++20 headers, the link to the
shared library, the CMake package (find_package(Lenticor CONFIG), target
Lenticor::Lenticor) and the pkg-config file lenticor.pc.")
cpack_add_component(Render_Runtime DISPLAY_NAME "libdravikrender1" DEPENDS Dravik_Runtime Lenticor_Runtime
  DESCRIPTION "raw photo rendering library
Dravik's rendering turns what a Dravik develop object hands out, the sensor
data and its description, into a finished picture: white balance, demosaic,
highlight reconstruction, lens corrections from a Lenticor lens record,
colour and tone, written as a picture file.")
# Its public headers include Dravik's and Lenticor's: building against it
# needs theirs too.
cpack_add_component(Render_Development DISPLAY_NAME "libdravikrender-dev"
  DEPENDS Render_Runtime Dravik_Development Lenticor_Development
  DESCRIPTION "raw photo rendering library - development files
Dravik's rendering turns a develop object's sensor data into a finished
picture. This package holds the C++20 headers, the link to the shared
library, the CMake package (find_package(Render CONFIG), target
Render::Render) and the pkg-config file dravik-render.pc.")
cpack_add_component(Programs DISPLAY_NAME "dravik-tools" DEPENDS Dravik_Runtime Lenticor_Runtime Render_Runtime
  DESCRIPTION "raw development and lens catalogue programs
develop walks a raw file through raw development end to end: unpacking, white
balance, the embedded preview, the lens found in a lens archive and a
reference rendering to PNG. dravik describes raw files, extracts their
previews and converts white balance; lenticor imports lensfun's database into
a lens archive and lists, looks up and matches its lenses. The lens archive
develop reads by default, imported from lensfun's database, is included.")
