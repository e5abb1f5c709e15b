# cuewright_configure_module(<target>): turn the module target into the
# deliverable of the platform CMake builds for. Each platform file defines
# the same function; nothing else in the build asks which platform it is on.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows/Module.cmake)
elseif(APPLE)
  include(${CMAKE_CURRENT_LIST_DIR}/macos/Module.cmake)
else()
  # The Linux build is the stand-in for the macOS bundle: same behaviour,
  # an ELF module instead of a bundle.
  include(${CMAKE_CURRENT_LIST_DIR}/elf/Module.cmake)
endif()
