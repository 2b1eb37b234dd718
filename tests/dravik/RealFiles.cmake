# Real camera files through the develop object, checked against exiftool, and
# input that is not a raw file at all.
find_program(DRAVIK_EXIFTOOL exiftool)
set(_exiftool_program "")
if(DRAVIK_EXIFTOOL)
  set(_exiftool_program "${DRAVIK_EXIFTOOL}")
endif()
cmake_path(ABSOLUTE_PATH CMAKE_SOURCE_DIR OUTPUT_VARIABLE _source_dir NORMALIZE)
cmake_path(APPEND _source_dir .. shared samples OUTPUT_VARIABLE _sample_dir)
cmake_path(NORMAL_PATH _sample_dir)

add_executable(dravik_realfile_tests
  ${CMAKE_CURRENT_LIST_DIR}/BadInputTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExifTool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RealFilesTest.cpp)
target_compile_definitions(dravik_realfile_tests PRIVATE
  DRAVIK_EXIFTOOL_PROGRAM="${_exiftool_program}"
  DRAVIK_SAMPLE_DIRECTORY="${_sample_dir}")
target_link_libraries(dravik_realfile_tests PRIVATE
  Dravik dravik_test_common nlohmann_json::nlohmann_json GTest::gtest_main project_options)
# Named cases need no printed parameter in their CTest names.
gtest_discover_tests(dravik_realfile_tests NO_PRETTY_VALUES)
