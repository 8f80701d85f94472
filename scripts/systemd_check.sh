#!/usr/bin/env bash
# Boots the gateway's Debian package under systemd, as PID 1 of a container (systemd-nspawn, a
# minimal Debian 12 with its systemd 252, a private network), with the simulated vehicle as a unit
# of its own, and checks what only systemd shows:
# - the start reports READY and the gateway serves HTTP; the watchdog holds;
# - a crash (SIGSEGV) and a hang (SIGSTOP) are restarted, the hang within seconds;
# - a stop during a poll of a vehicle that answers no read ends inactive, never failed, within the
#   stop timeout, whether systemctl stop asked for it or a kill -TERM from outside systemd;
# - without a DLT daemon the journal has the gateway's Warn line and not libdlt's complaint;
# - a REST address the gateway cannot bind: the Error line in the journal, the cause as the unit's
#   status, no READY=1, so the start times out and the unit is started again;
# - apt-get install of the package over an older build's (the same tree built and packed under a
#   lower version) upgrades it and restarts the gateway with the new executable, and an edit of the
#   configuration is kept across that upgrade and a reinstall; a purge leaves nothing behind.
# The container's root comes from debootstrap and the Debian mirror this machine's apt uses
# (DEBIAN_MIRROR names another) and is kept under the build folder for the next run; the container
# has no network, so that root already holds everything installed in it.
# Usage: scripts/systemd_check.sh   (BUILD_DIR: a configured and built folder, default build/;
# needs root, systemd-nspawn, nsenter and debootstrap)
set -euo pipefail
shopt -s inherit_errexit
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
# The mirror of Debian itself (not of its security updates) among apt's sources.
apt_mirror() {
  local file found
  for file in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list; do
    [[ -f "$file" ]] || continue
    found="$(sed -n -e 's|^URIs: *\([^ ]*/debian\)/\{0,1\}$|\1|p' \
      -e 's|^deb  *\(http[^ ]*/debian\)/\{0,1\} .*|\1|p' "$file")"
    if [[ -n "$found" ]]; then
      echo "${found%%$'\n'*}"
      return
    fi
  done
}
mirror="${DEBIAN_MIRROR:-$(apt_mirror)}"
name=ORIK__TANU1_Sys_Adaptive_01
unit="$name.service"
config="/etc/opt/$name"
vehicle_sim="$build/tools/vehicle_sim/vehicle_sim"
# Besides a minimal system: systemd as PID 1, what the package depends on (installed without a
# network, with dpkg -i and apt-get install of the file), curl for the HTTP checks.
packages=systemd,systemd-sysv,dbus,libdlt2,libsystemd0,libstdc++6,libgcc-s1,curl
work="$build/systemd-check"
machine="$work/machine"
nspawn_pid=""
leader=""

say() {
  echo "systemd check: $*"
}

in_container() {
  nsenter -t "$leader" -a "$@"
}

# Sends a signal to a process of the container, from outside systemd (the container's shell's kill:
# the minimal root has no kill program).
signal() {  # signal pid
  in_container sh -c "kill -$1 $2"
}

fail() {
  echo "systemd check: FAILED: $*" >&2
  if [[ -n "$leader" ]]; then
    echo "--- the gateway's journal" >&2
    in_container journalctl -u "$unit" -b --no-pager -n 40 >&2 || true
  fi
  exit 1
}

stop_container() {
  if [[ -n "$nspawn_pid" ]] && kill -0 "$nspawn_pid" 2>/dev/null; then
    # nspawn shuts the container down in order on the first SIGTERM.
    kill -TERM "$nspawn_pid" 2>/dev/null || true
    for ((i = 0; i < 300; i++)); do
      kill -0 "$nspawn_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$nspawn_pid" 2>/dev/null || true
    wait "$nspawn_pid" 2>/dev/null || true
  fi
  nspawn_pid=""
  leader=""
  rm -rf "$machine"
}
trap stop_container EXIT
trap 'exit 1' INT TERM

# Runs the command until it succeeds, at most `seconds` long.
wait_until() {
  local seconds="$1" what="$2"
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || fail "$what: not within $seconds s"
    sleep 0.2
  done
}

property() {  # property unit
  in_container systemctl show -P "$1" "$2"
}

unit_is() {  # state: active, inactive, failed
  [[ "$(property ActiveState "$unit")" == "$1" ]]
}

restarted_to() {  # count: the unit runs again after that many automatic restarts
  [[ "$(property NRestarts "$unit")" == "$1" ]] && unit_is active
}

http_status() {  # port
  in_container curl -s -o /dev/null -w '%{http_code}' --max-time 10 "http://[::1]:$1/ChargingManagementCore/chargingPlugs" || true
}

journal_count() {  # unit text: lines of the unit's journal in this boot that contain text
  in_container journalctl -u "$1" -b -o cat --no-pager | grep -cF -- "$2" || true
}

# The unit's setting in seconds ("45s").
unit_seconds() {
  local value
  value="$(in_container systemctl cat "$unit" | sed -n "s/^$1=\([0-9]*\)s\$/\1/p" | tail -n 1)"
  [[ -n "$value" ]] || fail "the unit has no $1 in seconds"
  echo "$value"
}

# ---- the container's root, made once
[[ -n "$mirror" ]] || fail "apt names no Debian mirror: set DEBIAN_MIRROR"
key="$(printf '%s %s' "$packages" "$mirror" | sha256sum | cut -c1-12)"
base="$work/bookworm-$key"
mkdir -p "$work"
if [[ ! -d "$base" ]]; then
  say "making a minimal Debian 12 root from $mirror (once; kept in $base)"
  rm -rf "$base.partial"
  debootstrap --variant=minbase --include="$packages" bookworm "$base.partial" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    { tail -n 20 "$work/debootstrap.log" >&2; fail "debootstrap failed (log: $work/debootstrap.log)"; }
  rm -rf "$base.partial/var/cache/apt/archives"/*.deb
  mv "$base.partial" "$base"
fi

# ---- the packages and the simulated vehicle
[[ -x "$vehicle_sim" ]] || fail "$vehicle_sim is missing: build $build first"
# Packs the build folder into work/<name>.deb, after a build of what the package holds: the build
# records the package version, so the arguments are set in the environment of both.
pack() {  # name [variable=value...]
  local name="$1"
  shift
  rm -f "$build"/*.deb
  (cd "$build" && env "$@" cmake --build . --target orik_package_version && env "$@" cpack -G DEB) >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "the build or cpack failed"; }
  local debs=("$build"/*.deb)
  if ((${#debs[@]} != 1)) || [[ ! -f "${debs[0]}" ]]; then
    fail "expected one package in $build"
  fi
  cp "${debs[0]}" "$work/$name.deb"
}
# The same tree as an older build: "~" sorts its version below the one without it, and so below
# every build's, that of a tree without history included. The second build records the tree's own
# version again.
pack orik-gateway-older ORIK_PACKAGE_HISTORY=0~older
pack orik-gateway
older_version="$(dpkg-deb -f "$work/orik-gateway-older.deb" Version)"
version="$(dpkg-deb -f "$work/orik-gateway.deb" Version)"
dpkg --compare-versions "$older_version" lt "$version" || fail "$older_version does not sort below $version"

stop_container
cp -a "$base" "$machine"
mkdir -p "$machine/root/check" "$machine/usr/local/share/vehicle-sim" "$machine/etc/vehicle-sim"
mv "$work/orik-gateway-older.deb" "$work/orik-gateway.deb" "$machine/root/check/"
install -m 0755 "$vehicle_sim" "$machine/usr/local/bin/vehicle_sim"
cp "$root/tools/vehicle_sim/scenarios/default.json" "$root/tools/vehicle_sim/scenarios/silent_reads.json" \
  "$machine/usr/local/share/vehicle-sim/"
cat >"$machine/etc/systemd/system/vehicle-sim@.service" <<'UNIT'
[Unit]
Description=Simulated vehicle (scenario %i)

[Service]
Environment=ORIK_COM_DEPLOYMENT=/etc/vehicle-sim/deployment.json
ExecStart=/usr/local/bin/vehicle_sim --scenario /usr/local/share/vehicle-sim/%i.json
UNIT

# ---- boot
# --keep-unit: without it nspawn asks the host's systemd for a scope of its own, and fails where
# the host's PID 1 is not systemd ("Failed to open system bus").
say "booting the container"
systemd-nspawn --boot --private-network --register=no --keep-unit --console=read-only --quiet -D "$machine" \
  >"$work/container.log" 2>&1 &
nspawn_pid=$!
for ((i = 0; i < 600; i++)); do
  leader="$(pgrep -P "$nspawn_pid" -x systemd || true)"
  [[ -n "$leader" ]] && break
  kill -0 "$nspawn_pid" 2>/dev/null || { cat "$work/container.log" >&2; fail "the container did not boot"; }
  sleep 0.1
done
[[ -n "$leader" ]] || fail "no systemd in the container"
booted() {
  local state
  state="$(in_container systemctl is-system-running 2>/dev/null || true)"
  [[ "$state" == running || "$state" == degraded ]]
}
wait_until 120 "the container's boot" booted
say "ok: systemd $(in_container systemctl --version | sed -n '1s/^systemd \([0-9]*\).*/\1/p') runs the container"

# ---- install (the older build, upgraded below) and start
in_container dpkg -i /root/check/orik-gateway-older.deb </dev/null >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log" >&2; fail "dpkg -i failed"; }
# The vehicle: the gateway's shipped deployment, on an address of its own.
in_container sh -c "sed 's/\"unicast\": \"127.0.0.1\"/\"unicast\": \"127.0.0.2\"/' $config/com_deployment.json \
  >/etc/vehicle-sim/deployment.json"
in_container grep -q '"unicast": "127.0.0.2"' /etc/vehicle-sim/deployment.json ||
  fail "the shipped deployment has no unicast 127.0.0.1 to move the vehicle from"
in_container systemctl start vehicle-sim@default
stop_timeout="$(unit_seconds TimeoutStopSec)"
watchdog="$(unit_seconds WatchdogSec)"
abort_timeout="$(unit_seconds TimeoutAbortSec)"
restart_delay="$(unit_seconds RestartSec)"

# Type=notify: systemctl start returns once READY=1 has come.
in_container systemctl start "$unit" || fail "the start failed"
unit_is active || fail "not active after the start"
[[ "$(http_status 8080)" == 200 ]] || fail "no HTTP 200 on port 8080"
say "ok: READY, and HTTP 200 on [::1]:8080"

pid="$(property MainPID "$unit")"
sleep $((3 * watchdog))
if [[ "$(property MainPID "$unit")" != "$pid" || "$(property NRestarts "$unit")" != 0 ]] || ! unit_is active; then
  fail "the watchdog did not hold for $((3 * watchdog)) s"
fi
say "ok: the watchdog holds ($((3 * watchdog)) s, ${watchdog} s watchdog)"

# ---- a crash and a hang are restarted
signal SEGV "$pid"
wait_until 30 "a restart after SIGSEGV" restarted_to 1
(($(journal_count "$unit" "status=11/SEGV") >= 1)) || fail "the journal does not show the SIGSEGV"
say "ok: restarted after SIGSEGV"

pid="$(property MainPID "$unit")"
started=$SECONDS
signal STOP "$pid"
hang_bound=$((watchdog + abort_timeout + restart_delay + 10))
wait_until "$hang_bound" "a restart after SIGSTOP" restarted_to 2
(($(journal_count "$unit" "Watchdog timeout") >= 1)) || fail "the journal does not show the watchdog"
say "ok: a hang (SIGSTOP) is restarted after $((SECONDS - started)) s (watchdog ${watchdog} s, abort ${abort_timeout} s)"

# ---- stops during a poll of a vehicle that answers no read
in_container systemctl stop vehicle-sim@default
in_container systemctl start vehicle-sim@silent_reads
gets() {
  journal_count vehicle-sim@silent_reads '"method":"Get"'
}
more_gets_than() {
  (($(gets) > $1))
}
# Starts the gateway afresh and returns once its first poll is 2.5 s under way.
start_silent_poll() {
  local before
  before="$(gets)"
  in_container systemctl reset-failed "$unit" 2>/dev/null || true
  in_container systemctl restart "$unit"
  wait_until 30 "the gateway's first poll" more_gets_than "$before"
  sleep 2.5
}
stopped_cleanly() {  # how, seconds it took
  local state result
  state="$(property ActiveState "$unit")"
  result="$(property Result "$unit")"
  [[ "$state" == inactive && "$result" == success ]] || fail "$1 during a silent poll: $state, result $result"
  (($2 < stop_timeout)) || fail "$1 during a silent poll took $2 s, the stop timeout is $stop_timeout s"
  say "ok: $1 during a silent poll ends inactive (result success) after $2 s (stop timeout $stop_timeout s)"
}
# The stop has ended, or systemd has ended it and started the gateway again.
stopped_or_restarted() {
  unit_is inactive || unit_is failed || [[ "$(property NRestarts "$unit")" != "$restarts" ]]
}

start_silent_poll
started=$SECONDS
in_container systemctl stop "$unit"
stopped_cleanly "systemctl stop" $((SECONDS - started))

start_silent_poll
restarts="$(property NRestarts "$unit")"
started=$SECONDS
signal TERM "$(property MainPID "$unit")"
wait_until $((stop_timeout + 15)) "the end of the stop after an outside kill -TERM" stopped_or_restarted
if [[ "$(property NRestarts "$unit")" != "$restarts" ]]; then
  fail "systemd ended the stop after an outside kill -TERM and started the gateway again"
fi
stopped_cleanly "an outside kill -TERM" $((SECONDS - started))
sleep $((restart_delay + 1))
if ! unit_is inactive || [[ "$(property NRestarts "$unit")" != "$restarts" ]]; then
  fail "the gateway was started again after an outside kill -TERM"
fi
in_container systemctl stop vehicle-sim@silent_reads

# ---- DLT: no daemon in the container
(($(journal_count "$unit" "Remote logging cannot reach DLT: its FIFO /tmp/dlt does not exist") >= 1)) ||
  fail "no Warn line about the missing DLT daemon in the journal"
(($(journal_count "$unit" "cannot be chmoded") == 0)) || fail "libdlt's chmod complaint is in the journal"
say "ok: without a DLT daemon the journal has the gateway's Warn line, and no complaint of libdlt"

# ---- a REST address the gateway cannot bind
# No READY=1 ever comes: the start runs into TimeoutStartSec (systemd's 90 s in the unit as
# shipped; 5 s here, through a drop-in), systemd stops the gateway, counts the start as failed and
# starts it again after RestartSec. The address is a documentation one that no interface has: the
# bind fails at once, and nothing is sent.
[[ "$(property TimeoutStartUSec "$unit")" == "1min 30s" ]] ||
  fail "the unit's start timeout is $(property TimeoutStartUSec "$unit"), not systemd's default of 90 s"
drop_in="/etc/systemd/system/$unit.d/unbindable.conf"
rest_config=/etc/orik-check/rest.json
in_container mkdir -p "$(dirname "$drop_in")" "$(dirname "$rest_config")"
in_container sh -c "echo '{\"address\": \"2001:db8::1\", \"port\": 8080}' >$rest_config && chmod 0644 $rest_config"
in_container sh -c "printf '[Service]\nEnvironment=RUBO_SERVER_CONFIG=$rest_config\nTimeoutStartSec=5s\n' >$drop_in"
in_container systemctl daemon-reload
bind_error="Failed to start server:Cannot serve HTTP on 2001:db8::1 port 8080 (server configuration '$rest_config'): bind: Cannot assign requested address"
restarts_before="$(journal_count "$unit" "Scheduled restart job")"
in_container systemctl reset-failed "$unit" 2>/dev/null || true
if in_container systemctl start "$unit" 2>/dev/null; then
  fail "the start succeeded without READY=1"
fi
(($(journal_count "$unit" "start operation timed out") >= 1)) || fail "the journal does not show the start timeout"
(($(journal_count "$unit" "$bind_error") >= 1)) || fail "the journal has no Error line: $bind_error"
started_again() {
  (($(journal_count "$unit" "Scheduled restart job") > restarts_before)) &&
    (($(journal_count "$unit" "$bind_error") >= 2)) && [[ "$(property SubState "$unit")" == start ]]
}
wait_until 30 "a start again after the start timed out" started_again
# Start-up goes on after the Error line; its reports that follow show the cause again.
status_names_cause() {
  [[ "$(property StatusText "$unit")" == "Not ready: REST server: failed to start: ${bind_error#Failed to start server:}" ]]
}
wait_until 10 "the cause as the unit's status" status_names_cause
in_container systemctl stop "$unit"
in_container rm -rf "$(dirname "$drop_in")" "$(dirname "$rest_config")"
in_container systemctl daemon-reload
in_container systemctl reset-failed "$unit" 2>/dev/null || true
say "ok: an unbindable REST address: the Error line, the cause as status, the start times out and is started again"

# ---- an upgrade with apt-get install keeps an edit of the configuration, and so does a reinstall
in_container systemctl start "$unit"
old_pid="$(property MainPID "$unit")"
in_container sed -i 's/"port": 8080/"port": 8081/' "$config/charging_management_core_conf.json"
in_container env DEBIAN_FRONTEND=noninteractive apt-get install -y /root/check/orik-gateway.deb </dev/null \
  >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt-get install of $version over $older_version failed"; }
grep -qF "Unpacking orik-gateway ($version) over ($older_version)" "$work/apt.log" ||
  { cat "$work/apt.log" >&2; fail "apt-get install did not upgrade $older_version to $version"; }
[[ "$(in_container dpkg-query -W -f="\${Version}" orik-gateway)" == "$version" ]] || fail "$version is not installed"
in_container grep -q '"port": 8081' "$config/charging_management_core_conf.json" ||
  fail "the upgrade replaced the edited configuration"
# The package's postinst restarted the gateway that ran: it runs the file the upgrade put in
# place, not the one it replaced (same content, another inode).
executable="/opt/$name/bin/$name"
runs_upgraded() {
  local pid
  pid="$(property MainPID "$unit")"
  unit_is active && [[ "$pid" != 0 && "$pid" != "$old_pid" ]] &&
    [[ "$(in_container readlink "/proc/$pid/exe")" == "$executable" ]] &&
    [[ "$(in_container stat -L -c %d:%i "/proc/$pid/exe")" == "$(in_container stat -c %d:%i "$executable")" ]]
}
wait_until 30 "the upgraded executable running" runs_upgraded
[[ "$(http_status 8081)" == 200 ]] || fail "no HTTP 200 on the edited port 8081 after the upgrade"
say "ok: apt-get install upgrades $older_version to $version, the new executable runs, the edited port (8081) is served"
in_container dpkg -i /root/check/orik-gateway.deb </dev/null >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log" >&2; fail "the reinstall failed"; }
in_container grep -q '"port": 8081' "$config/charging_management_core_conf.json" ||
  fail "the reinstall replaced the edited configuration"
# The reinstall restarted the gateway too, and systemctl waited for its READY=1.
unit_is active || fail "the gateway does not run after the reinstall"
[[ "$(http_status 8081)" == 200 ]] || fail "no HTTP 200 on the edited port 8081"
say "ok: the edited port (8081) is kept across a reinstall, and served"

# ---- purge
in_container systemctl enable "$unit" >/dev/null 2>&1
in_container dpkg --purge orik-gateway </dev/null >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log" >&2; fail "the purge failed"; }
unit_is inactive || fail "the gateway still runs after the purge"
[[ "$(property LoadState "$unit")" == not-found ]] || fail "systemd still knows the unit after the purge"
left="$(in_container find / -xdev \( -path /proc -o -path /sys -o -path /run -o -path /root/check \
  -o -path /var/log/journal \) -prune -o \( -name "*$name*" -o -path "/opt/*" -o -path "/etc/opt/*" \) -print)"
[[ -z "$left" ]] || fail "the purge left: $left"
say "ok: the purge leaves nothing behind"

stop_container
say "passed"
