# The release archive, made by CPack from the install:
#
#   cmake --build --preset <platform> --target package
#
# gives build/<platform>/Cuewright-<version>-<system>.<zip|tar.gz>: the
# plug-ins, the cuewright tool, README, LICENSE, CHANGELOG, INSTALL.txt and
# the example. Its name and the version inside come from project() alone.
#
# The archive is reproducible: two builds of one commit, in any two folders,
# give the same bytes. The objects carry no folder (cmake/Release.cmake),
# every time CPack writes is the commit's (cmake/PackageTime.cmake), and the
# archive is made again from CPack's staged files, sorted, with that time
# (cmake/ReproducibleArchive.cmake). scripts/check-reproducible.sh
# builds a commit twice and compares.
if(WIN32)
  set(CUEWRIGHT_PACKAGE_SYSTEM windows-x86_64)
  set(CPACK_GENERATOR ZIP)
  set(install_notes ${PROJECT_SOURCE_DIR}/platform/windows/INSTALL.txt.in)
elseif(APPLE)
  set(CUEWRIGHT_PACKAGE_SYSTEM macos-x86_64)
  set(CPACK_GENERATOR ZIP)
  set(install_notes ${PROJECT_SOURCE_DIR}/platform/macos/INSTALL.txt.in)
else()
  set(CUEWRIGHT_PACKAGE_SYSTEM linux-x86_64)
  set(CPACK_GENERATOR TGZ)
  set(install_notes ${PROJECT_SOURCE_DIR}/platform/elf/INSTALL.txt.in)
endif()

# The documents, beside the plug-ins and the tool.
configure_file(${install_notes} ${PROJECT_BINARY_DIR}/INSTALL.txt @ONLY)
install(FILES
  ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/LICENSE
  ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  ${PROJECT_BINARY_DIR}/INSTALL.txt
  DESTINATION .)
# The examples, without their README (written for the source tree; the
# archive's INSTALL.txt says how to play them).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples PATTERN README.md EXCLUDE)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${CUEWRIGHT_PACKAGE_SYSTEM})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# One folder of the archive's name holds everything.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# No debugging information in what users get; exports stay. The macOS
# preset builds without it, and strip would take a bundle's global symbols.
if(NOT APPLE)
  set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageTime.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/ReproducibleArchive.cmake)
set(CPACK_CUEWRIGHT_SOURCE_DIR ${PROJECT_SOURCE_DIR})
find_program(CUEWRIGHT_ZIP zip)
set(CPACK_CUEWRIGHT_ZIP ${CUEWRIGHT_ZIP})
include(CPack)
