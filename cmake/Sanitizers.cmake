# AddressSanitizer and UndefinedBehaviorSanitizer for every target of the tree.
if(DRAVIK_SANITIZE)
  set(_sanitize -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${_sanitize})
  add_link_options(${_sanitize})
endif()

# The fuzz build (clang): coverage for libFuzzer plus AddressSanitizer and
# UndefinedBehaviorSanitizer on every target. The fuzz programs themselves add
# -fsanitize=fuzzer (fuzz/CMakeLists.txt). The sanitizer runtime is linked as
# a shared library so that the project's shared libraries, linked with
# --no-undefined, find its symbols; executables get its directory as run path.
option(DRAVIK_FUZZ "Build the libFuzzer targets in fuzz/ (clang)" OFF)
if(DRAVIK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "DRAVIK_FUZZ needs clang (configure with the fuzz preset)")
  endif()
  if(DRAVIK_SANITIZE)
    message(FATAL_ERROR "DRAVIK_FUZZ brings its own sanitizers: leave DRAVIK_SANITIZE off")
  endif()
  execute_process(
    COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libclang_rt.asan-x86_64.so
    OUTPUT_VARIABLE _asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(_asan_runtime_dir "${_asan_runtime}" DIRECTORY)
  set(_fuzz -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${_fuzz})
  add_link_options(${_fuzz} -shared-libasan "LINKER:-rpath,${_asan_runtime_dir}")
endif()

# ThreadSanitizer, for the tests that run catalogue queries and writes on many
# threads at once (preset tsan). The decoder archive is not instrumented.
option(DRAVIK_TSAN "Build with ThreadSanitizer" OFF)
if(DRAVIK_TSAN)
  if(DRAVIK_SANITIZE OR DRAVIK_FUZZ)
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer")
  endif()
  set(_tsan -fsanitize=thread -fno-omit-frame-pointer)
  add_compile_options(${_tsan})
  add_link_options(${_tsan})
endif()
