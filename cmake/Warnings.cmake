# Warnings for the project's own targets, and exact floating-point arithmetic:
# the numeric code says where it fuses a multiply-add, so the compiler must not.
add_library(project_options INTERFACE)
target_compile_options(project_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -ffp-contract=off)
