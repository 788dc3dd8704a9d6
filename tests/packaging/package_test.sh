#!/usr/bin/env bash
# The Debian packages as a shop installs them: built from this build with CPack, their file
# lists and dependencies checked, unpacked into a scratch root (dpkg -x), and the unpacked
# programs run by a user who never ran them, without any of the build around: vantor on the
# simulated card (offscreen) makes and fills the user's program folder at the first start,
# vantor-simctl finds the card of the running program, vantor-pp preprocesses a part program,
# and vantor runs a whole job from the command line. Nothing may be written into the unpacked
# installation.
#
# As root the user is a throwaway account made for the test and removed afterwards; otherwise
# it is the test's own user with a fresh home folder (said so on the output).
#
#   package_test.sh BUILD_DIR WRITE_MACHINE_CONFIG PACKAGE_FOLDER
# PACKAGE_FOLDER is where the install rules put the libraries, below the prefix
# (lib/<arch>/vantor).
set -euo pipefail
build=$(cd "$1" && pwd)
config_tool=$2
package_folder=./usr/$3

scratch=$(mktemp -d /tmp/vantor-package-test.XXXXXX)
throwaway_user=""
program_pid=""
cleanup() {
    if [[ -n "$program_pid" ]]; then kill -KILL "$program_pid" 2>/dev/null || true; fi
    if [[ -n "$throwaway_user" ]] && ! userdel "$throwaway_user"; then
        echo "package test: could not remove the throwaway user $throwaway_user" >&2
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "package test: $*" >&2
    exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_until() {
    local seconds=$1
    shift
    for ((i = 0; i < seconds * 10; ++i)); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    return 1
}

# --- The packages -------------------------------------------------------------------------
[[ -f "$build/packaging/man/vantor.1.gz" ]] ||
    fail "the build made no manual pages: help2man is missing (scripts/install-deps installs it)"
if ! cpack --config "$build/CPackConfig.cmake" -B "$scratch/packages" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    fail "cpack failed"
fi
program_deb=$(echo "$scratch"/packages/vantor_*.deb)
sim_deb=$(echo "$scratch"/packages/vantor-sim_*.deb)
[[ -f "$program_deb" && -f "$sim_deb" ]] || fail "cpack did not make both packages: $(ls "$scratch/packages")"
version=$(dpkg-deb -f "$program_deb" Version)

# Every file with its mode and owner; folders aside.
file_list() {
    dpkg-deb -c "$1" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | sort
}
expect_files() {
    local actual
    actual=$(file_list "$1")
    if [[ "$actual" != "$2" ]]; then
        diff <(echo "$2") <(echo "$actual") >&2 || true
        fail "$(basename "$1"): the file list differs (< expected, > packaged)"
    fi
}
expect_files "$program_deb" "$(sort <<EOF
-rwxr-xr-x root/root ./usr/bin/vantor
-rwxr-xr-x root/root ./usr/bin/vantor-pp
-rwxr-xr-x root/root ./usr/sbin/vantor-master-password
-rwxr-xr-x root/root $package_folder/preview
-rw-r--r-- root/root $package_folder/libvantorcm1.so
-rw-r--r-- root/root ./usr/share/applications/vantor.desktop
-rw-r--r-- root/root ./usr/share/doc/vantor/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/vantor/copyright
-rw-r--r-- root/root ./usr/share/icons/hicolor/scalable/apps/vantor.svg
-rw-r--r-- root/root ./usr/share/man/man1/vantor-pp.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/vantor.1.gz
-rw-r--r-- root/root ./usr/share/man/man8/vantor-master-password.8.gz
-rw-r--r-- root/root ./usr/share/vantor/program-folder/default.opn
EOF
)"
expect_files "$sim_deb" "$(sort <<EOF
-rwxr-xr-x root/root ./usr/bin/vantor-simctl
-rw-r--r-- root/root $package_folder/libvantorpnp.so
-rw-r--r-- root/root ./usr/share/doc/vantor-sim/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/vantor-sim/copyright
-rw-r--r-- root/root ./usr/share/man/man1/vantor-simctl.1.gz
-rw-r--r-- root/root ./usr/share/vantor/program-folder/vantorpnp-machine.ini
EOF
)"

# Dependencies from the libraries the binaries load: the program needs Qt, the card does not,
# and the card comes with its own build of the program.
program_depends=$(dpkg-deb -f "$program_deb" Depends)
sim_depends=$(dpkg-deb -f "$sim_deb" Depends)
[[ "$program_depends" == *libqt6widgets6* && "$program_depends" == *libc6* ]] ||
    fail "vantor's dependencies lack Qt or the C library: $program_depends"
[[ "$sim_depends" == *"vantor (= $version)"* && "$sim_depends" == *libc6* &&
    "$sim_depends" != *qt6* ]] || fail "vantor-sim's dependencies are wrong: $sim_depends"
[[ $(dpkg-deb -f "$sim_deb" Version) == "$version" ]] || fail "the two packages' versions differ"

root=$scratch/root
dpkg -x "$program_deb" "$root"
dpkg -x "$sim_deb" "$root"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/vantor.desktop" ||
        fail "the desktop entry is not valid"
fi

# --- A user who never ran the program ----------------------------------------------------
home=$scratch/home
runtime=$scratch/runtime
mkdir -p "$home" "$runtime"
chmod 0755 "$scratch"
as_user=()
if [[ $(id -u) -ne 0 ]]; then
    echo "package test: not root, so no throwaway user: the unpacked programs run as" \
         "$(id -un) with a fresh home folder"
elif ! command -v useradd >/dev/null || ! command -v setpriv >/dev/null; then
    echo "package test: no useradd or setpriv, so no throwaway user: the unpacked programs run" \
         "as root with a fresh home folder"
elif ! useradd --no-create-home --home-dir "$home" --shell /bin/sh "vantor-pkg-$$"; then
    echo "package test: the throwaway user could not be made: the unpacked programs run as" \
         "root with a fresh home folder"
else
    throwaway_user=vantor-pkg-$$
    chown "$throwaway_user:" "$home" "$runtime"
    as_user=(setpriv --reuid="$throwaway_user" --regid="$(id -g "$throwaway_user")" --init-groups)
    echo "package test: running the unpacked programs as the throwaway user $throwaway_user"
fi
chmod 0700 "$runtime"
# The user's own environment, nothing of the build's: no display (offscreen), no library path.
user_environment=(env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen
                  XDG_RUNTIME_DIR="$runtime")
run_as_user() {
    "${as_user[@]}" "${user_environment[@]}" "$@"
}
# Starts the command in the background as the user, its output into the file $1; program_pid is
# the command's own process (setpriv and env replace themselves with it), which signals reach.
start_as_user() {
    local output=$1
    shift
    "${as_user[@]}" "${user_environment[@]}" "$@" >"$output" 2>&1 &
    program_pid=$!
}
folder=$home/.local/share/vantor
bin=$root/usr/bin
touch "$scratch/unpacked"

run_as_user "$bin/vantor" --help | grep -q '^Usage: vantor ' || fail "vantor --help says no usage"

# The first start makes the user's program folder and fills it from the templates; then the
# first-time setup waits for the operator, whom a signal replaces.
start_as_user "$scratch/first-start.log" "$bin/vantor"
wait_until 60 test -f "$folder/vantorpnp-machine.ini" -a -f "$folder/default.opn" ||
    fail "the first start made no program folder in $folder: $(cat "$scratch/first-start.log")"
[[ $(stat -c %a "$folder") == 700 ]] || fail "$folder is not the user's alone"
cmp -s "$folder/vantorpnp-machine.ini" "$root/usr/share/vantor/program-folder/vantorpnp-machine.ini" ||
    fail "the machine file was not copied whole"
kill -TERM "$program_pid" 2>/dev/null || true
status=0
wait "$program_pid" || status=$?
program_pid=""
[[ $status -eq 0 ]] || fail "the first start ended with $status on SIGTERM: $(cat "$scratch/first-start.log")"
grep -q "SIGTERM received" "$folder/log.dat" || fail "the first start did not end in order"
[[ ! -f "$folder/default.cfg" ]] || fail "a configuration was made without the first-time setup"

# The machine chosen at first-time setup, then a start on the simulated card: the card the
# installed library opened answers vantor-simctl in the user's folder.
run_as_user "$config_tool" "$folder" || fail "cannot write the configuration"
start_as_user "$scratch/second-start.log" "$bin/vantor"
wait_until 60 run_as_user "$bin/vantor-simctl" --timeout 1 status >/dev/null 2>&1 ||
    fail "vantor-simctl found no card: $(cat "$scratch/second-start.log")"
kill -TERM "$program_pid" 2>/dev/null || true
status=0
wait "$program_pid" || status=$?
program_pid=""
[[ $status -eq 0 ]] || fail "the second start ended with $status: $(cat "$scratch/second-start.log")"
[[ -f "$folder/vantorpnp-state.ini" ]] || fail "the card kept no state in the user's folder"
grep -q "INTERFACE START" "$folder/log.dat" || fail "no log in the user's folder"

# vantor-pp with the settings the program would write, into the user's folder by default.
mkdir -p "$home/parts"
part=$home/parts/part.nc
printf 'G20 G90\nG0 X0 Y0 Z0\nM3\nG1 X0.3 F60\nG2 X0.5 Y0.2 I0 J0.2\nG1 Y0\nG4 P0.2\nM5\nM30\n' >"$part"
[[ -z "$throwaway_user" ]] || chown -R "$throwaway_user:" "$home/parts"
run_as_user "$bin/vantor-pp" --settings-from "$folder/default.cfg" >/dev/null ||
    fail "vantor-pp --settings-from failed"
[[ -f "$folder/ziridiv.cfg" ]] || fail "vantor-pp wrote no ziridiv.cfg into the user's folder"
run_as_user "$bin/vantor-pp" "$part" >"$scratch/pp.log" 2>&1 || fail "vantor-pp failed: $(cat "$scratch/pp.log")"
for made in part.BRK part.CM part.EV; do
    [[ -f "$home/parts/$made" ]] || fail "vantor-pp left no $made"
done
rm "$home"/parts/part.{BRK,CM,EV}

# A whole job from the command line: preprocessed by the installed library, run on the card.
status=0
run_as_user timeout 120 "$bin/vantor" "$part" /preprocess /run /exit >"$scratch/job.log" 2>&1 ||
    status=$?
[[ $status -eq 0 ]] || fail "the job ended with $status: $(cat "$scratch/job.log")"
for line in "preprocess complete" "START part.nc" "END   part.nc" "interface exit"; do
    grep -qF "$line" "$folder/log.dat" || fail "the log lacks \"$line\": $(cat "$folder/log.dat")"
done
! grep -q ABORT "$folder/log.dat" || fail "the job was aborted: $(cat "$folder/log.dat")"

written=$(find "$root" -newer "$scratch/unpacked")
[[ -z "$written" ]] || fail "the programs wrote into their installation: $written"
echo "package test: $(basename "$program_deb") and $(basename "$sim_deb") install and run"
