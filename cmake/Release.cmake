# What a release needs of every build: where the install puts each file,
# and builds that do not depend on the folder they are made in.

# The Windows archive holds the plug-ins, the tool and the documents side by
# side (the tool finds the plug-ins beside it); elsewhere the tool is in
# bin/ and the plug-ins in plugins/ (it finds them in ../plugins).
if(WIN32)
  set(CUEWRIGHT_INSTALL_PLUGINS .)
  set(CUEWRIGHT_INSTALL_TOOL .)
else()
  set(CUEWRIGHT_INSTALL_PLUGINS plugins)
  set(CUEWRIGHT_INSTALL_TOOL bin)
endif()

# For a release, two checkouts in different folders build the same bytes:
# the source and build folders are written into the objects (debug
# information, __FILE__) as relative names. The later map wins, so the build
# folder, inside the source folder in the presets, comes second. Other
# builds keep the full names, which a debugger needs to find the sources.
option(CUEWRIGHT_REPRODUCIBLE "build objects that do not depend on the folders they are built in (releases)" OFF)
if(CUEWRIGHT_REPRODUCIBLE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
    -ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/)
endif()
# A PE image carries the time it was linked unless told not to.
if(MINGW)
  add_link_options(-Wl,--no-insert-timestamp)
endif()

