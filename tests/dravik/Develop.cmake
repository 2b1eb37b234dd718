# The develop object on DNG files written for each case by the fixture writer.
add_executable(dravik_develop_tests
  ${CMAKE_CURRENT_LIST_DIR}/DevelopColourTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DevelopDngTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DevelopFixture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DevelopLifecycleTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DevelopMetadataTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PreviewTest.cpp)
target_link_libraries(dravik_develop_tests PRIVATE
  Dravik dravik_test_support dravik_test_common GTest::gtest_main project_options)
# Named cases need no printed parameter in their CTest names.
gtest_discover_tests(dravik_develop_tests NO_PRETTY_VALUES)
