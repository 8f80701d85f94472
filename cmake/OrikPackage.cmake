# The Debian package of the gateway (cpack -G DEB in the build folder): the stripped executable
# under the install prefix, its configuration as conffiles under /etc/opt, the systemd unit, and
# maintainer scripts that tell systemd. Depends is computed from the executable's shared libraries (dpkg-shlibdeps).
set(ORIK_PACKAGE_NAME orik-gateway)
set(ORIK_PACKAGE_DOC_DIR /usr/share/doc/${ORIK_PACKAGE_NAME})
set(ORIK_PACKAGE_MAINTAINER "ORIK gateway maintainers <orik-gateway@example.com>")

foreach(script IN ITEMS preinst postinst prerm postrm)
  configure_file(${PROJECT_SOURCE_DIR}/app/debian/${script}.in ${PROJECT_BINARY_DIR}/debian/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                  WORLD_EXECUTE)
endforeach()
# dpkg keeps an operator's edit of these across reinstalls and upgrades, and asks when the package
# changed the same file.
file(WRITE ${PROJECT_BINARY_DIR}/debian/conffiles "${ORIK_CONFIG_DIR}/charging_management_core_conf.json\n"
                                                  "${ORIK_CONFIG_DIR}/com_deployment.json\n")
# The package version (upstream, "+", the build's place in the history) and the native package's
# changelog of one entry for it: recorded by every build once the executable is built, and then
# only when the version changed (OrikRecordPackageVersion.cmake). The executable's link records
# them too, so that a build of the executable alone leaves no older version beside it.
set(ORIK_PACKAGE_VERSION_FILE ${PROJECT_BINARY_DIR}/debian/version)
set(ORIK_PACKAGE_CHANGELOG ${PROJECT_BINARY_DIR}/debian/changelog)
set(ORIK_RECORD_PACKAGE_VERSION
    ${CMAKE_COMMAND} -DORIK_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DORIK_UPSTREAM_VERSION=${PROJECT_VERSION}
    -DORIK_PACKAGE_NAME=${ORIK_PACKAGE_NAME} "-DORIK_PACKAGE_MAINTAINER=${ORIK_PACKAGE_MAINTAINER}"
    -DORIK_VERSION_FILE=${ORIK_PACKAGE_VERSION_FILE} -DORIK_CHANGELOG=${ORIK_PACKAGE_CHANGELOG}
    -P ${PROJECT_SOURCE_DIR}/cmake/OrikRecordPackageVersion.cmake)
# Without outputs it runs on every build: a commit that leaves the executable as it was still
# changes the version of the tree as built.
add_custom_target(orik_package_version ALL COMMAND ${ORIK_RECORD_PACKAGE_VERSION}
                  COMMENT "Recording the package version of the tree as built" VERBATIM)
add_dependencies(orik_package_version ${ORIK_EXECUTABLE})
add_custom_command(TARGET ${ORIK_EXECUTABLE} POST_BUILD COMMAND ${ORIK_RECORD_PACKAGE_VERSION} VERBATIM)
# First of the install rules, so that a folder never built says so before any file is missed.
install(CODE "
  if(NOT EXISTS \"${ORIK_PACKAGE_VERSION_FILE}\")
    message(FATAL_ERROR \"${PROJECT_BINARY_DIR} has no recorded package version: build it first (cmake --build ${PROJECT_BINARY_DIR})\")
  endif()
  file(STRINGS \"${ORIK_PACKAGE_VERSION_FILE}\" version LIMIT_COUNT 1)
  message(STATUS \"Package version \${version}, as recorded by the build\")")
install(FILES ${PROJECT_SOURCE_DIR}/app/debian/copyright ${ORIK_PACKAGE_CHANGELOG}.gz
        DESTINATION ${ORIK_PACKAGE_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/app/debian/lintian-overrides DESTINATION /usr/share/lintian/overrides
        RENAME ${ORIK_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ORIK_PACKAGE_NAME})
# OrikCPackProject.cmake replaces the version with the recorded one when cpack runs.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/OrikCPackProject.cmake)
set(CPACK_ORIK_BINARY_DIR ${PROJECT_BINARY_DIR})
set(CPACK_ORIK_UPSTREAM_VERSION ${PROJECT_VERSION})
set(CPACK_ORIK_VERSION_FILE ${ORIK_PACKAGE_VERSION_FILE})
set(CPACK_ORIK_CHANGELOG ${ORIK_PACKAGE_CHANGELOG})
set(CPACK_PACKAGE_VENDOR "ORIK")
set(CPACK_PACKAGE_CONTACT ${ORIK_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ORIK charging-management gateway (SOME/IP to REST)")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Serves the vehicle's charging management to in-vehicle clients as REST\n\
services. It consumes the ChargingManagementCore and RouteBasedEnergyContents\n\
services over SOME/IP and offers them over HTTP/1.1; it logs to DLT and is\n\
supervised by systemd.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/conffiles ${PROJECT_BINARY_DIR}/debian/preinst
                                       ${PROJECT_BINARY_DIR}/debian/postinst ${PROJECT_BINARY_DIR}/debian/prerm
                                       ${PROJECT_BINARY_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
