# The Linux stand-in for the macOS bundle: Cuewright.so, no "lib" prefix.
# Like the bundle, it leaves its non-static functions and tables visible; the
# host looks up GetActorInfo alone.
function(cuewright_configure_module target)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME Cuewright
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  target_link_options(${target} PRIVATE -Wl,--no-undefined)
endfunction()
