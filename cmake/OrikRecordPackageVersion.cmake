# Run by every build once the gateway's executable is built (OrikPackage.cmake): records the
# package version of the tree as built, and the changelog of that version, in the build folder,
# where cpack and cmake --install take them. Until the next build they stay what they were, so a
# pack after a later commit still names the commit of the executable it packs.
#
#   cmake -DORIK_SOURCE_DIR=<tree> -DORIK_UPSTREAM_VERSION=<version> -DORIK_PACKAGE_NAME=<name>
#         -DORIK_PACKAGE_MAINTAINER=<maintainer> -DORIK_VERSION_FILE=<file> -DORIK_CHANGELOG=<file>
#         -P OrikRecordPackageVersion.cmake
foreach(variable IN ITEMS ORIK_SOURCE_DIR ORIK_UPSTREAM_VERSION ORIK_PACKAGE_NAME ORIK_PACKAGE_MAINTAINER
                          ORIK_VERSION_FILE ORIK_CHANGELOG)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/OrikPackageVersion.cmake)

orik_package_version(${ORIK_SOURCE_DIR} ${ORIK_UPSTREAM_VERSION} version)
set(recorded "")
if(EXISTS ${ORIK_VERSION_FILE})
  file(STRINGS ${ORIK_VERSION_FILE} recorded LIMIT_COUNT 1)
endif()
# The same version again keeps both files as they are: the changelog's date stays that of the
# build that first had the version, and what copies them (cmake --install) finds nothing new.
if(NOT recorded STREQUAL version OR NOT EXISTS ${ORIK_CHANGELOG} OR NOT EXISTS ${ORIK_CHANGELOG}.gz)
  orik_write_changelog(${ORIK_SOURCE_DIR}/app/debian/changelog.in ${ORIK_CHANGELOG} ${ORIK_PACKAGE_NAME} ${version}
                       ${ORIK_UPSTREAM_VERSION} "${ORIK_PACKAGE_MAINTAINER}")
  # Last, so that a version is recorded only once its changelog is written.
  file(WRITE ${ORIK_VERSION_FILE} "${version}\n")
  message(STATUS "Package version ${version}")
endif()
