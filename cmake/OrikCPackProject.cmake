# Run by cpack (CPACK_PROJECT_CONFIG_FILE) before it installs and packs: the package takes the
# version the last build recorded beside the executable it built (OrikRecordPackageVersion.cmake),
# not that of the tree as it is now, so a pack after a later commit without a build between keeps
# the commit the packed executable came from.
if(NOT EXISTS ${CPACK_ORIK_VERSION_FILE})
  message(FATAL_ERROR "${CPACK_ORIK_BINARY_DIR} has no recorded package version: build it first "
                      "(cmake --build ${CPACK_ORIK_BINARY_DIR}), then pack")
endif()
file(STRINGS ${CPACK_ORIK_VERSION_FILE} CPACK_PACKAGE_VERSION LIMIT_COUNT 1)
# The build reads ORIK_PACKAGE_HISTORY, not the pack: set only here it would be silently ignored.
set(orik_history "$ENV{ORIK_PACKAGE_HISTORY}")
if(NOT orik_history STREQUAL "" AND NOT CPACK_PACKAGE_VERSION STREQUAL "${CPACK_ORIK_UPSTREAM_VERSION}+${orik_history}")
  message(FATAL_ERROR "ORIK_PACKAGE_HISTORY=${orik_history}, but the build recorded ${CPACK_PACKAGE_VERSION}: the build "
                      "reads it, so build with it set (cmake --build ${CPACK_ORIK_BINARY_DIR}), then pack")
endif()
# The build writes the changelog before it records the version; one stopped in between leaves a
# changelog of another version, which the package must not ship.
file(STRINGS ${CPACK_ORIK_CHANGELOG} orik_changelog_entry LIMIT_COUNT 1)
string(FIND "${orik_changelog_entry}" "(${CPACK_PACKAGE_VERSION})" orik_at)
if(orik_at EQUAL -1)
  message(FATAL_ERROR "${CPACK_ORIK_CHANGELOG} is not that of the recorded version ${CPACK_PACKAGE_VERSION}: build "
                      "${CPACK_ORIK_BINARY_DIR} again, then pack")
endif()
set(CPACK_DEBIAN_PACKAGE_VERSION ${CPACK_PACKAGE_VERSION})
