# Warnings for the project's own targets, and exact floating-point arithmetic:
# the numeric code says where it fuses a multiply-add, so the compiler must not.
add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -ffp-contract=off)
# GCC 12's straight-line vectoriser turns a pair of double -> float -> double
# round trips into packed double arithmetic and drops the rounding to single
# precision, which the white-balance and colour code depends on.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(project_options INTERFACE -fno-tree-slp-vectorize)
endif()
