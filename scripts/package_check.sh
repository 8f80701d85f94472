#!/usr/bin/env bash
# Builds the Debian package of a build folder and checks it: its version (the tree's place in the
# history, the same in its name and its changelog), its files and control fields, a stripped
# executable without test switches and with Debian's hardening (lintian's hardening tags and the
# stack protector), lintian, and the systemd unit it ships (systemd-analyze security and verify,
# offline: no running systemd is needed). Then, in a clone of the tree, that a package names the
# commit its executable was built from: packed after a later commit without a build, it keeps the
# earlier commit's version and executable; built and packed again, it has the later commit's, and
# a higher version. A folder never built does not pack, and a tree that another user owns (which
# git refuses) gets the version without history, with the reason said (as root only).
# Usage: scripts/package_check.sh   (BUILD_DIR: a configured and built folder, default build/;
# the clone and its build folder are kept in BUILD_DIR/package-check for the next run)
set -euo pipefail
shopt -s inherit_errexit
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
name=ORIK__TANU1_Sys_Adaptive_01
prefix="opt/$name"
unit="lib/systemd/system/$name.service"
config="etc/opt/$name"
# The highest exposure systemd-analyze security may rate the unit (0 to 10).
max_exposure=2.5

fail() {
  echo "package check: $*" >&2
  exit 1
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

rm -f "$build"/*.deb
(cd "$build" && cpack -G DEB) >"$work/cpack.log" || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$build"/*.deb)
if ((${#debs[@]} != 1)) || [[ ! -f "${debs[0]}" ]]; then
  fail "expected one package in $build"
fi
deb="${debs[0]}"
echo "package check: $(basename "$deb")"

# The version: the project's, "+", the number of commits up to the tree and its abbreviated hash,
# so that a later commit's package upgrades an earlier one's; "+0" where there is no history (not
# a git work tree of its own, a shallow clone, no git); ORIK_PACKAGE_HISTORY replaces that part.
has_history() {
  command -v git >/dev/null || return 1
  local top
  top="$(git -C "$root" rev-parse --show-toplevel 2>/dev/null)" || return 1
  [[ "$top" == "$(realpath "$root")" && "$(git -C "$root" rev-parse --is-shallow-repository)" == false ]]
}
upstream="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[[ -n "$upstream" ]] || fail "no project version in $build/CMakeCache.txt"
if [[ -n "${ORIK_PACKAGE_HISTORY:-}" ]]; then
  expected="$upstream+$ORIK_PACKAGE_HISTORY"
elif has_history; then
  expected="$upstream+$(git -C "$root" rev-list --count HEAD).g$(git -C "$root" rev-parse --short HEAD)"
else
  expected="$upstream+0"
fi
version="$(dpkg-deb -f "$deb" Version)"
[[ "$version" == "$expected" ]] || fail "version $version, not $expected of the tree as it is: build $build first"
[[ "$(basename "$deb")" == "orik-gateway_${version}_$(dpkg-deb -f "$deb" Architecture).deb" ]] ||
  fail "the file name does not follow the version $version"
dpkg --compare-versions "$version" gt "$upstream" || fail "version $version does not sort above $upstream"

dpkg-deb -c "$deb" | tee "$work/contents" | awk '{print $1, $6}'
for path in "$prefix/bin/$name" "$prefix/libexec/wait-for-dlt" "$config/charging_management_core_conf.json" \
  "$config/com_deployment.json" "$unit" usr/share/doc/orik-gateway/copyright \
  usr/share/doc/orik-gateway/changelog.gz; do
  grep -q " \./$path\$" "$work/contents" || fail "$path is not in the package"
done
# The path the executable reads its configuration from leads to the conffiles.
grep -q " \./$prefix/etc -> /$config\$" "$work/contents" || fail "$prefix/etc is not a link to /$config"

dpkg-deb -I "$deb" | tee "$work/info"
# Depends as computed from the executable's libraries: one package name a line.
sed -n 's/^ Depends: //p' "$work/info" | tr ',' '\n' | awk '{print $1}' >"$work/depends"
for library in libc6 libstdc++6 libdlt2 libsystemd0; do
  grep -qx "$library" "$work/depends" || fail "Depends lacks $library"
done
for script in preinst postinst prerm postrm; do
  grep -q " $script " "$work/info" || fail "no $script"
done
# dpkg keeps an edit of the configuration only in a conffile.
dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./conffiles >"$work/conffiles" || fail "no conffiles"
for file in charging_management_core_conf.json com_deployment.json; do
  grep -qx "/$config/$file" "$work/conffiles" || fail "/$config/$file is not a conffile"
done

dpkg-deb -x "$deb" "$work/root"
changelog_version="$(dpkg-parsechangelog -l "$work/root/usr/share/doc/orik-gateway/changelog.gz" -S Version)"
[[ "$changelog_version" == "$version" ]] || fail "the changelog's entry is $changelog_version, the package $version"
echo "package check: version $version, in the file name and the changelog too"
executable="$work/root/$prefix/bin/$name"
if readelf -S "$executable" | grep -q '\.debug_\|\.symtab'; then
  fail "the executable is not stripped"
fi
if grep -qa ORIK_PLATFORM_TEST_FAILURES "$executable"; then
  fail "the packaged executable carries the test switch ORIK_PLATFORM_TEST_FAILURES"
fi
echo "package check: executable $(stat -c %s "$executable") bytes, stripped, no test switch"

# lintian's hardening tags cover PIE, RELRO, BIND_NOW and the fortified functions, but not the stack
# protector: a protected function calls __stack_chk_fail, which stays in the dynamic symbols.
readelf --dyn-syms -W "$executable" >"$work/dynsyms"
grep -q ' __stack_chk_fail@' "$work/dynsyms" || fail "the executable has no stack protector (__stack_chk_fail)"
echo "package check: stack protector, $(grep -c '_chk@' "$work/dynsyms") fortified functions"

if command -v lintian >/dev/null; then
  # Errors and warnings fail; the overrides the package ships say why each is accepted. The
  # hardening tags are information tags, shown only with -I, and fail too.
  lintian -I --fail-on error,warning --tag-display-limit 0 "$deb" | tee "$work/lintian" || fail "lintian"
  if grep -q 'hardening-no-' "$work/lintian"; then
    fail "the executable lacks hardening that Debian builds with"
  fi
  echo "package check: lintian clean, hardening included"
else
  echo "package check: lintian is not installed (scripts/deps.sh installs it); skipped"
fi

# The unit as installed, against the system's own units for what it refers to (targets).
systemd-analyze security --offline=yes --threshold="$(awk -v m="$max_exposure" 'BEGIN {print m * 10}')" \
  "$work/root/$unit" | tee "$work/security" | tail -n 1 ||
  fail "the unit's exposure is above $max_exposure"
mkdir -p "$work/root/etc"
cp -an /lib/systemd/system/. "$work/root/lib/systemd/system/"
systemd-analyze verify --man=no --root="$work/root" "$work/root/$unit" >"$work/verify" 2>&1 ||
  { cat "$work/verify" >&2; fail "systemd-analyze verify failed"; }
# Notices about the system's other units are shown, not failed.
cat "$work/verify"
if grep -q "$name" "$work/verify"; then
  fail "systemd-analyze verify has remarks on the unit"
fi

# From here on the version is the one of each tree's own history.
unset ORIK_PACKAGE_HISTORY
# Runs a command for at most `seconds`: a stuck build fails the check instead of holding CI.
in_time() {  # seconds command...
  local seconds="$1"
  shift
  timeout --kill-after=10 "$seconds" "$@"
}
# The file has the text, whichever way its lines were wrapped (CMake wraps its error messages).
says() {  # file text
  tr -s ' \n' '  ' <"$1" | grep -qF -- "$2"
}
build_id() {  # executable
  readelf -n "$1" | sed -n 's/^ *Build ID: //p'
}

# ---- A package names the commit its executable was built from
# The clone holds the tree as it is: HEAD, and the uncommitted changes as a commit of their own
# (untracked files are left out). It is built unoptimised and without debug information, the
# gateway's options otherwise: which commit an executable comes from does not depend on its code,
# and the clone's first build stays short; its later builds compile only what changed.
check="$build/package-check"
tree="$check/tree"
tree_build="$check/build"
log="$work/clone.log"
fail_with_log() {
  tail -n 40 "$log" >&2
  fail "$@"
}
git_in_tree() {
  git -C "$tree" -c user.name="package check" -c user.email=package-check@localhost -c commit.gpgsign=false "$@"
}
# Packs the clone's build folder and sets deb to the package.
pack_clone() {
  rm -f "$tree_build"/*.deb
  (cd "$tree_build" && in_time 300 cpack -G DEB) >>"$log" 2>&1 || fail_with_log "cpack of the clone failed"
  local debs=("$tree_build"/*.deb)
  if ((${#debs[@]} != 1)) || [[ ! -f "${debs[0]}" ]]; then
    fail "expected one package in $tree_build"
  fi
  deb="${debs[0]}"
}
packed_build_id() {  # package
  dpkg-deb --fsys-tarfile "$1" | tar -xO "./$prefix/bin/$name" >"$work/packed"
  build_id "$work/packed"
}
if ! has_history; then
  echo "package check: $root has no git history of its own: the pack after a later commit is not checked"
else
  [[ -d "$tree/.git" ]] || { rm -rf "$check" && git clone -q --no-checkout "$root" "$tree"; }
  git_in_tree fetch -q "$root" HEAD
  git_in_tree reset -q --hard FETCH_HEAD
  git_in_tree clean -q -fdx
  git -C "$root" diff --binary HEAD >"$work/uncommitted.diff"
  if [[ -s "$work/uncommitted.diff" ]]; then
    git_in_tree apply --index "$work/uncommitted.diff"
    git_in_tree commit -q -m "The uncommitted changes of the tree under check"
  fi
  # shellcheck source=scripts/options.sh
  source "$root/scripts/options.sh"
  in_time 300 cmake -S "$tree" -B "$tree_build" -G Ninja "${run_options[@]}" -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG= >>"$log" 2>&1 || fail_with_log "configuring the clone failed"
  in_time 1200 cmake --build "$tree_build" >>"$log" 2>&1 || fail_with_log "building the clone failed"
  old_commit="$(git -C "$tree" rev-parse --short HEAD)"
  old_version="$upstream+$(git -C "$tree" rev-list --count HEAD).g$old_commit"
  old_id="$(build_id "$tree_build/app/$name")"
  [[ -n "$old_id" ]] || fail "the clone's executable has no build-id to tell it by"

  # A commit that changes the executable: a string it must keep.
  printf '\n// Added by the package check.\n[[gnu::used]] static const char kPackageCheckMark[] = "after %s";\n' \
    "$old_commit" >>"$tree/app/main.cpp"
  git_in_tree commit -q -a -m "Gateway: a string that the package check adds"
  new_commit="$(git -C "$tree" rev-parse --short HEAD)"
  new_version="$upstream+$(git -C "$tree" rev-list --count HEAD).g$new_commit"

  pack_clone
  version="$(dpkg-deb -f "$deb" Version)"
  [[ "$version" == "$old_version" ]] ||
    fail "packed after commit $new_commit without a build: version $version, not $old_version of the executable's commit"
  [[ "${version##*.g}" == "$old_commit" ]] || fail "version $version does not name commit $old_commit"
  [[ "$(packed_build_id "$deb")" == "$old_id" ]] || fail "packed without a build: not the executable built at $old_commit"
  echo "package check: packed after commit $new_commit without a build: $version, the executable built at $old_commit (build-id $old_id)"

  in_time 1200 cmake --build "$tree_build" >>"$log" 2>&1 || fail_with_log "building the clone again failed"
  new_id="$(build_id "$tree_build/app/$name")"
  [[ "$new_id" != "$old_id" ]] || fail "commit $new_commit left the executable as it was"
  pack_clone
  version="$(dpkg-deb -f "$deb" Version)"
  [[ "$version" == "$new_version" ]] || fail "built and packed at $new_commit: version $version, not $new_version"
  dpkg --compare-versions "$version" gt "$old_version" || fail "$version does not sort above $old_version"
  [[ "$(packed_build_id "$deb")" == "$new_id" ]] || fail "built and packed: not the executable built at $new_commit"
  echo "package check: built and packed again: $version, above $old_version, the executable built at $new_commit (build-id $new_id)"

  # The build reads ORIK_PACKAGE_HISTORY; set for the pack alone it is refused, not ignored.
  if (cd "$tree_build" && in_time 300 env ORIK_PACKAGE_HISTORY=1 cpack -G DEB) >"$work/history.log" 2>&1; then
    fail "cpack took ORIK_PACKAGE_HISTORY that the build did not record"
  fi
  says "$work/history.log" "the build reads it" || { cat "$work/history.log" >&2; fail "cpack did not say why"; }
  echo "package check: ORIK_PACKAGE_HISTORY set for cpack alone is refused: the build reads it"

  # A folder configured and never built has no executable and no version to pack.
  rm -rf "$check/unbuilt"
  in_time 300 cmake -S "$tree" -B "$check/unbuilt" -G Ninja "${run_options[@]}" >>"$log" 2>&1 ||
    fail_with_log "configuring a second folder of the clone failed"
  if (cd "$check/unbuilt" && in_time 300 cpack -G DEB) >"$work/unbuilt.log" 2>&1; then
    fail "cpack of a folder never built succeeded"
  fi
  says "$work/unbuilt.log" "build it first" || { cat "$work/unbuilt.log" >&2; fail "cpack did not say to build first"; }
  # DESTDIR keeps what a wrong install would lay out under /etc and /lib off this machine.
  if in_time 300 env DESTDIR="$work/unbuilt-install" cmake --install "$check/unbuilt" >"$work/unbuilt.log" 2>&1; then
    fail "cmake --install of a folder never built succeeded"
  fi
  says "$work/unbuilt.log" "build it first" ||
    { cat "$work/unbuilt.log" >&2; fail "cmake --install did not say to build first"; }
  rm -rf "$check/unbuilt"
  echo "package check: a folder never built: cpack and cmake --install fail with 'build it first'"
fi

# ---- A tree that another user owns: git refuses it (a build or a pack under sudo in a user's
# tree), so its version is the one without history, and the build says why.
if [[ "$(id -u)" != 0 ]] || ! command -v setpriv >/dev/null; then
  echo "package check: not root, or no setpriv: a tree that another user owns is not checked"
else
  # A tree of the version scripts alone, owned by root, recorded by nobody; $work must let nobody
  # through to it. The machine's git configuration stays out: it could trust every tree.
  chmod 0755 "$work"
  owned="$work/owned"
  mkdir -p "$owned/tree/cmake" "$owned/tree/app/debian" "$owned/out"
  cp "$root/cmake/OrikPackageVersion.cmake" "$root/cmake/OrikRecordPackageVersion.cmake" "$owned/tree/cmake/"
  cp "$root/app/debian/changelog.in" "$owned/tree/app/debian/"
  git -C "$owned/tree" -c init.defaultBranch=main init -q
  git -C "$owned/tree" add -A
  git -C "$owned/tree" -c user.name="package check" -c user.email=package-check@localhost -c commit.gpgsign=false \
    commit -q -m "The version scripts"
  chown nobody "$owned/out"
  record_as() {  # user: records the tree's version into out/ as that user
    rm -f "$owned/out/version"
    setpriv --reuid="$1" --regid="$(id -g "$1")" --clear-groups \
      env HOME="$owned/out" GIT_CONFIG_NOSYSTEM=1 cmake -DORIK_SOURCE_DIR="$owned/tree" -DORIK_UPSTREAM_VERSION="$upstream" \
      -DORIK_PACKAGE_NAME=orik-gateway "-DORIK_PACKAGE_MAINTAINER=package check <package-check@localhost>" \
      -DORIK_VERSION_FILE="$owned/out/version" -DORIK_CHANGELOG="$owned/out/changelog" \
      -P "$owned/tree/cmake/OrikRecordPackageVersion.cmake" >"$work/owned.log" 2>&1 ||
      { cat "$work/owned.log" >&2; fail "recording the version as $1 failed"; }
    cat "$owned/out/version"
  }
  # Its owner counts its history: the tree itself is sound.
  owner_version="$(record_as root)"
  [[ "$owner_version" == "$upstream+1.g$(git -C "$owned/tree" rev-parse --short HEAD)" ]] ||
    fail "the owner of the tree recorded $owner_version"
  other_version="$(record_as nobody)"
  [[ "$other_version" == "$upstream+0" ]] || fail "another user than the owner recorded $other_version, not $upstream+0"
  says "$work/owned.log" "git refuses a tree that another user owns" ||
    { cat "$work/owned.log" >&2; fail "the build does not say that git refuses a tree that another user owns"; }
  says "$work/owned.log" "git config --global --add safe.directory $(realpath "$owned/tree")" ||
    { cat "$work/owned.log" >&2; fail "the build does not name git's safe.directory for the tree"; }
  echo "package check: a tree that another user owns: $other_version (its owner: $owner_version), and the build says:"
  grep -F 'no history to count' "$work/owned.log"
fi

echo "package check: passed"
