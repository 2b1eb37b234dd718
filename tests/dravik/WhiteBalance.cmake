# The white-balance models and conversions through the shared library, and the
# dravik wb command run as a user would run it.
add_executable(dravik_white_balance_tests
  ColorTemperatureSpectralTest.cpp
  ColorTemperatureDisplayTest.cpp
  ColorTemperatureDevelopTest.cpp
  ColorTemperatureDegenerateTest.cpp
  ColorTemperatureCommandTest.cpp)
target_compile_definitions(dravik_white_balance_tests PRIVATE DRAVIK_CLI_PROGRAM="$<TARGET_FILE:dravik>")
target_link_libraries(dravik_white_balance_tests PRIVATE
  Dravik dravik_test_common project_options nlohmann_json::nlohmann_json GTest::gtest_main)
add_dependencies(dravik_white_balance_tests dravik)
# A search that fails to end would hang: give each test a deadline.
gtest_discover_tests(dravik_white_balance_tests PROPERTIES TIMEOUT 120)

# The private CIE tables and the locus, through the static archive.
add_executable(dravik_white_balance_internal_tests
  ColorTemperatureTablesTest.cpp
  ColorTemperatureLocusTest.cpp)
target_link_libraries(dravik_white_balance_internal_tests PRIVATE DravikInternal project_options GTest::gtest_main)
gtest_discover_tests(dravik_white_balance_internal_tests PROPERTIES TIMEOUT 120)
