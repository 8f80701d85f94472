# Run by cpack (CPACK_PROJECT_CONFIG_FILE) before it installs and packs: the version and the
# changelog follow the tree as it is now, not as it was when the build folder was configured, so
# a folder configured at one commit and packed after a later one gets the later version.
include(${CPACK_ORIK_SOURCE_DIR}/cmake/OrikPackageVersion.cmake)
orik_package_version(${CPACK_ORIK_SOURCE_DIR} ${CPACK_ORIK_UPSTREAM_VERSION} CPACK_PACKAGE_VERSION)
set(CPACK_DEBIAN_PACKAGE_VERSION ${CPACK_PACKAGE_VERSION})
# The installed changelog.gz is this file's compressed copy.
orik_write_changelog(${CPACK_ORIK_SOURCE_DIR}/app/debian/changelog.in ${CPACK_ORIK_CHANGELOG} ${CPACK_PACKAGE_NAME}
                     ${CPACK_PACKAGE_VERSION} ${CPACK_ORIK_UPSTREAM_VERSION} "${CPACK_PACKAGE_CONTACT}")
