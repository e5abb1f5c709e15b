# The Windows deliverable: Cuewright.dll for x86-64, with its version
# resource and application manifest compiled in.
enable_language(RC)

function(cuewright_configure_module target)
  # A MODULE counts as a LIBRARY target on Windows too, not as RUNTIME.
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME Cuewright
    SUFFIX .dll
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

  # The version resource takes its numbers from project(), so the version
  # lives in one place.
  set(CUEWRIGHT_MANIFEST_FILE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Cuewright.manifest)
  configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Cuewright.rc.in
    ${PROJECT_BINARY_DIR}/platform/Cuewright.rc @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/platform/Cuewright.rc)
  set_property(SOURCE ${PROJECT_BINARY_DIR}/platform/Cuewright.rc APPEND PROPERTY
    OBJECT_DEPENDS ${CUEWRIGHT_MANIFEST_FILE})

  if(MINGW)
    # GetActorInfo is the one export. The mingw linker exports every symbol
    # of a DLL unless something is marked dllexport; --exclude-all-symbols
    # keeps it that way should a static library bring unmarked symbols along.
    # -static puts libgcc, libstdc++ and winpthread inside the DLL; the C
    # runtime (msvcrt.dll) and the Windows DLLs stay dynamic.
    target_link_options(${target} PRIVATE -static -Wl,--exclude-all-symbols)
  endif()
endfunction()
