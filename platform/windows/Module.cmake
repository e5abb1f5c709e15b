# The Windows deliverable: <name>.dll for x86-64, with its version resource
# and application manifest compiled in.
enable_language(RC)

# cuewright_configure_module(<target> <product name> <description>)
function(cuewright_configure_module target product description)
  # A MODULE counts as a LIBRARY target on Windows too, not as RUNTIME.
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${target}
    SUFFIX .dll
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
    CUEWRIGHT_MODULE_FILE_NAME ${target}.dll)

  # The version resource takes its numbers from project(), so the version
  # lives in one place.
  set(MODULE_NAME ${target})
  set(MODULE_PRODUCT ${product})
  set(MODULE_DESCRIPTION ${description})
  set(MODULE_MANIFEST_FILE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Module.manifest)
  set(resource ${PROJECT_BINARY_DIR}/platform/${target}.rc)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Module.rc.in ${resource} @ONLY)
  target_sources(${target} PRIVATE ${resource})
  set_property(SOURCE ${resource} APPEND PROPERTY OBJECT_DEPENDS ${MODULE_MANIFEST_FILE})

  if(MINGW)
    # GetActorInfo is the one export. The mingw linker exports every symbol
    # of a DLL unless something is marked dllexport; --exclude-all-symbols
    # keeps it that way should a static library bring unmarked symbols along.
    # -static puts libgcc, libstdc++ and winpthread inside the DLL; the C
    # runtime (msvcrt.dll) and the Windows DLLs stay dynamic.
    target_link_options(${target} PRIVATE -static -Wl,--exclude-all-symbols)
  endif()
endfunction()
