# The Linux stand-in for the macOS bundle: <name>.so, no "lib" prefix.
# Like the bundle, it exports GetActorInfo alone, the one symbol the host
# looks up.
#
# cuewright_configure_module(<target> <product name> <description>)
function(cuewright_configure_module target product description)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${target}
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
    CUEWRIGHT_MODULE_FILE_NAME ${target}.so)
  # The version script makes every other symbol local. That also binds the
  # module's calls to its own functions inside it, as the bundle's are (the
  # process that loads it cannot replace them with its own of the same
  # name), so -Bsymbolic is not needed.
  set(exports ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../ModuleExports.map)
  target_link_options(${target} PRIVATE -Wl,--version-script=${exports})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports})
  # Every symbol must resolve at link time, except in a clang-sanitized
  # build: there the executable that loads the module provides the
  # sanitizer runtime.
  if(NOT (CUEWRIGHT_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
