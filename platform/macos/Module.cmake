# The macOS deliverable: <name>.bundle, a loadable bundle for x86-64
# macOS 10.10 or later. The architecture and the deployment target must be
# known before project(), so the top-level list sets them as cache defaults
# (CMAKE_OSX_ARCHITECTURES, CMAKE_OSX_DEPLOYMENT_TARGET); the properties
# below repeat them for the target itself and for Xcode projects.
#
# cuewright_configure_module(<target> <product name> <description>)
function(cuewright_configure_module target product description)
  set_target_properties(${target} PROPERTIES
    BUNDLE TRUE
    BUNDLE_EXTENSION bundle
    OUTPUT_NAME ${target}
    MACOSX_BUNDLE_INFO_PLIST ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/Info.plist.in
    MACOSX_BUNDLE_GUI_IDENTIFIER org.cuewright.${target}
    MACOSX_BUNDLE_BUNDLE_NAME ${product}
    # The loadable image inside the bundle, from the build folder.
    CUEWRIGHT_MODULE_FILE_NAME ${target}.bundle/Contents/MacOS/${target}
    OSX_ARCHITECTURES x86_64
    XCODE_ATTRIBUTE_MACOSX_DEPLOYMENT_TARGET ${CMAKE_OSX_DEPLOYMENT_TARGET}
    # Frameworks that a host ships next to its plug-ins are found through
    # the run-path; the bundle itself links the system libraries only.
    INSTALL_RPATH "@loader_path/../Frameworks"
    BUILD_WITH_INSTALL_RPATH TRUE
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  # GetActorInfo is the one exported symbol. Unresolved symbols are an
  # error at link time, not when the host loads the bundle.
  set(exports ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ModuleExports.txt)
  target_link_options(${target} PRIVATE -Wl,-undefined,error -Wl,-exported_symbols_list,${exports})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${exports})
endfunction()
