# The Linux stand-in for the macOS bundle: <name>.so, no "lib" prefix.
# Like the bundle, it leaves its non-static functions and tables visible; the
# host looks up GetActorInfo alone.
#
# cuewright_configure_module(<target> <product name> <description>)
function(cuewright_configure_module target product description)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${target}
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
    CUEWRIGHT_MODULE_FILE_NAME ${target}.so)
  # The bundle's own calls go to its own functions (macOS binds each symbol
  # to the image that defines it). An ELF module would by default let the
  # process that loads it replace any of its visible functions with its own
  # of the same name; binding them within the module keeps the bundle's
  # behaviour, and keeps them visible.
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic)
  # Every symbol must resolve at link time, except in a clang-sanitized
  # build: there the executable that loads the module provides the
  # sanitizer runtime.
  if(NOT (CUEWRIGHT_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
