# The Debian package's version and changelog. The build computes them once it has built the
# gateway's executable (OrikRecordPackageVersion.cmake) and records them in the build folder,
# where cpack (OrikCPackProject.cmake) and cmake --install take them, so a package names the
# commit its executable was built from: packed after a later commit without a build between, it
# keeps the earlier commit's version with the earlier executable.
#
# The version is the project's own, "+", and the build's place in the history: the number of
# commits up to it and its abbreviated hash, as in 1.10.10+286.g332b76a. dpkg compares the count
# as a number, so the package of a later commit sorts above that of an earlier one and apt
# upgrades to it; the hash says which commit it is (two branches may share a count). A tree
# without history (an export, a shallow clone, no git, a tree git refuses because another user
# owns it) gets 1.10.10+0, below every build from history. ORIK_PACKAGE_HISTORY in the build's
# environment replaces the part after "+" (the systemd check makes an older package of the same
# tree with it).

# Sets out_var to the package version of the tree at source_dir.
function(orik_package_version source_dir upstream out_var)
  set(history "$ENV{ORIK_PACKAGE_HISTORY}")
  if(NOT history STREQUAL "")
    if(NOT history MATCHES "^[0-9][A-Za-z0-9.+~]*$")
      message(FATAL_ERROR "ORIK_PACKAGE_HISTORY='${history}' is not a Debian version part (a digit, then letters, digits, '.', '+' or '~')")
    endif()
    set(${out_var} "${upstream}+${history}" PARENT_SCOPE)
    return()
  endif()
  set(history 0)
  set(why "")
  file(REAL_PATH ${source_dir} source_dir)
  find_program(ORIK_GIT_PROGRAM git)
  if(NOT ORIK_GIT_PROGRAM)
    set(why "git is not installed")
  else()
    execute_process(COMMAND ${ORIK_GIT_PROGRAM} -C ${source_dir} rev-parse --show-toplevel --is-shallow-repository
                    RESULT_VARIABLE failed OUTPUT_VARIABLE answer ERROR_VARIABLE error OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "\n" ";" answer "${answer}")
    if(failed AND error MATCHES "dubious ownership")
      # A build or a pack under sudo in a user's tree: git's text alone leaves the reader
      # wondering why a tree with its whole history has none.
      set(why "git refuses a tree that another user owns (\"dubious ownership\"); build as the tree's owner, or let git trust it: git config --global --add safe.directory ${source_dir}")
    elseif(failed)
      set(why "${error}")
    elseif(NOT answer MATCHES "^([^;]*);(true|false)$" OR NOT CMAKE_MATCH_1 STREQUAL source_dir)
      # An exported tree unpacked inside another repository must not count that one's commits.
      set(why "${source_dir} is not the top of a git work tree")
    elseif(CMAKE_MATCH_2 STREQUAL "true")
      set(why "a shallow clone does not hold the whole history")
    else()
      execute_process(COMMAND ${ORIK_GIT_PROGRAM} -C ${source_dir} rev-list --count HEAD
                      OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      execute_process(COMMAND ${ORIK_GIT_PROGRAM} -C ${source_dir} rev-parse --short HEAD
                      OUTPUT_VARIABLE hash OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      set(history "${count}.g${hash}")
    endif()
  endif()
  if(why)
    message(STATUS "Package version ${upstream}+${history}, as there is no history to count: ${why}")
  endif()
  set(${out_var} "${upstream}+${history}" PARENT_SCOPE)
endfunction()

# Writes the changelog of a native package, one entry for this version dated now
# (SOURCE_DATE_EPOCH, when set, fixes the date), and its compressed copy beside it.
function(orik_write_changelog template output name version upstream maintainer)
  set(ORIK_PACKAGE_NAME "${name}")
  set(ORIK_PACKAGE_VERSION "${version}")
  set(PROJECT_VERSION "${upstream}")
  set(ORIK_PACKAGE_MAINTAINER "${maintainer}")
  string(TIMESTAMP ORIK_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${template} ${output} @ONLY)
  execute_process(COMMAND gzip -9 -n -f -k ${output} COMMAND_ERROR_IS_FATAL ANY)
endfunction()
