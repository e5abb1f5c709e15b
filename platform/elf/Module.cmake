# The Linux stand-in for the macOS bundle: Cuewright.so, no "lib" prefix.
# Like the bundle, it leaves its non-static functions and tables visible; the
# host looks up GetActorInfo alone.
function(cuewright_configure_module target)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME Cuewright
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  # Every symbol must resolve at link time, except in a clang-sanitized
  # build: there the executable that loads the module provides the
  # sanitizer runtime.
  if(NOT (CUEWRIGHT_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
