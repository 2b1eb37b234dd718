# AddressSanitizer and UndefinedBehaviorSanitizer for every target of the tree.
if(DRAVIK_SANITIZE)
  set(_sanitize -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${_sanitize})
  add_link_options(${_sanitize})
endif()
