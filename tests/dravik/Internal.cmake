# White-box tests of the decoder subclass, linked against the static archive.
add_executable(dravik_internal_tests LibRawExtTest.cpp)
target_link_libraries(dravik_internal_tests PRIVATE DravikInternal project_options GTest::gtest_main)
gtest_discover_tests(dravik_internal_tests NO_PRETTY_VALUES)
