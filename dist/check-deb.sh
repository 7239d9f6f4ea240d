#!/usr/bin/env bash
# Builds the Debian package and tries it as a player's machine would (CI
# runs it; as root, since it installs and removes the package):
#   dist/check-deb.sh [BUILD_DIR]      (default build-deb/)
# 1. dist/build-deb.sh builds the .deb;
# 2. lintian (no error), appstreamcli validate --no-net and
#    desktop-file-validate on the files inside it;
# 3. its computed Depends name runtime libraries only (no -dev package),
#    every library the executable needs lies in one of them, and apt's solver
#    installing it on an empty system (a simulation) brings no -dev package;
#    on a bare Debian system (mmdebstrap) apt-get installs it, no -dev
#    package comes along, and the menu entry's command plays and saves;
# 4. apt-get install ./dorvane_*.deb;
# 5. the menu entry's command, headless, with XDG_DATA_HOME a new directory:
#    a run that saves nothing makes no directory there; a short script that
#    saves the highscore table exits 0 and leaves the table there and nothing
#    in the directory it started in; the bare command from a shell saves in
#    the current directory, as the design has it;
# 6. apt-get remove --purge, and no file of the package is left.
# Any failed step ends the script with a line saying what failed and exit 1.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
DORVANE_EXTRA_PACKAGES="$DORVANE_DEB_PACKAGES lintian mmdebstrap" dorvane_ensure_packages

fail() { echo "check-deb: $*" >&2; exit 1; }

deb=$(dist/build-deb.sh "${1:-build-deb}" | tail -n 1)
[ -f "$deb" ] || fail "no package was built"
echo "== $deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The game's short run: the highscore table shown, saved with S, F10 quits.
cat >"$work/save.script" <<'EOF'
wait 2000
key Space
wait 3000
key F3
wait 3000
key S
wait 1000
key Escape
wait 2000
key F10
wait 3000
EOF

echo "== lintian"
status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
echo "$report" | grep -v '^running with root privileges' || true
[ "$status" -eq 0 ] || fail "lintian reports errors"

dpkg-deb -x "$deb" "$work/contents"
echo "== appstreamcli validate --no-net"
appstreamcli validate --no-net "$work"/contents/usr/share/metainfo/*.metainfo.xml ||
    fail "the AppStream listing does not validate"
echo "== desktop-file-validate"
desktop-file-validate "$work/contents/usr/share/applications/dorvane.desktop" ||
    fail "the menu entry does not validate"

echo "== Depends"
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends"
packages=$(echo "$depends" | tr ',' '\n' | sed 's/(.*)//; s/|.*//; s/ //g' | tr '\n' ' ')
for p in $packages; do
    case "$p" in *-dev) fail "Depends names the development package $p" ;; esac
    section=$(dpkg-query -W -f='${Section}\n' "$p" 2>/dev/null | head -n 1 || true)
    [ "$section" = libs ] || fail "Depends names $p, of section '$section', not a runtime library"
done
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for lib in $(objdump -p "$work/contents/usr/games/dorvane" | awk '$1 == "NEEDED" { print $2 }'); do
    owner=$(dpkg -S "*/$multiarch/$lib" 2>/dev/null | head -n 1 | cut -d: -f1)
    echo " $packages " | grep -q " $owner " || fail "$lib comes from '$owner', which Depends does not name"
done

# A machine without the -dev packages (without anything): apt's own solver,
# given an empty package status, says what installing would bring along.
echo "== apt-get install on an empty system, simulated"
# The solver needs the archive's package lists (a fresh container may have none).
apt-cache show libc6 >/dev/null 2>&1 || apt-get update -qq || fail "apt-get update failed"
: >"$work/empty-status"
apt-get -s -o Dir::State::status="$work/empty-status" install "$(realpath "$deb")" >"$work/simulated" 2>&1 ||
    fail "apt cannot install the package on an empty system: $(tail -n 3 "$work/simulated")"
pulled=$(awk '/^Inst / { print $2 }' "$work/simulated")
[ -n "$pulled" ] || fail "the simulated installation installs nothing"
dev=$(echo "$pulled" | grep -- '-dev$' || true)
[ -z "$dev" ] || fail "installing on an empty system would bring development packages:" $dev
echo "$(echo "$pulled" | wc -l) packages with the base system, none of them a -dev package"

# And for real: a bare Debian system of this release (mmdebstrap, about
# 170 MB and half a minute), the package installed with apt-get, no -dev
# package in it, the game started from the menu entry's command.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
echo "== a bare $codename system: apt-get install, then the game"
bare="$work/bare"
# The bare system comes from the archive this machine's own apt uses.
mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Identifier: Packages' |
    awk -v suite="$codename" '$2 == suite { print $1; exit }')
[ -n "$mirror" ] || fail "apt has no archive of $codename to make a bare system from"
# A download that fails on the way is tried again (mmdebstrap keeps the
# option for the apt-get runs inside the system too): a passing hiccup of
# the network does not fail the check.
mmdebstrap --variant=apt --quiet --aptopt='Acquire::Retries "3"' \
    "$codename" "$bare" "$mirror" >"$work/mmdebstrap.log" 2>&1 ||
    fail "could not make a bare system: $(tail -n 3 "$work/mmdebstrap.log")"
cp "$deb" "$bare/tmp/"
cp /etc/resolv.conf "$bare/etc/resolv.conf"
cp "$work/save.script" "$bare/tmp/save.script"
chroot "$bare" sh -ec '
    cd /tmp
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./dorvane_*.deb >install.log 2>&1 ||
        { tail -n 5 install.log; exit 1; }
    if dpkg-query -W -f="\${Package}\n" | grep -- "-dev\$"; then echo "development packages came along"; exit 1; fi
    exec_line=$(sed -n "s/^Exec=//p" /usr/share/applications/dorvane.desktop)
    mkdir /tmp/start && cd /tmp/start
    XDG_DATA_HOME=/tmp/data $exec_line --headless --script /tmp/save.script
    test "$(stat -c %s /tmp/data/dorvane/dorvane.hsc)" -eq 200
' || fail "on a bare system the package did not install or the game did not run"
echo "installed and played on a bare system"

echo "== apt-get install"
[ "$(id -u)" -eq 0 ] || fail "installing the package needs root"
(cd "$(dirname "$deb")" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./dorvane_*.deb >/dev/null) ||
    fail "apt-get install failed"
# Its files, and the directories of its own (/usr/share/doc/dorvane).
files=$(dpkg -L dorvane | while read -r f; do
    if [ -f "$f" ] || [[ "$f" == */dorvane ]]; then echo "$f"; fi
done)

echo "== the menu entry's command, headless"
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/dorvane.desktop)
[ -n "$exec_line" ] || fail "the menu entry has no Exec line"
printf 'wait 2000\nkey Space\nwait 3000\nkey F10\nwait 3000\n' >"$work/look.script"
mkdir -p "$work/start" "$work/data" "$work/shell"
# The Exec line is split into words as the desktop does it (it holds no quotes).
run_entry() {
    local status=0
    (cd "$work/start" && env XDG_DATA_HOME="$work/data" $exec_line --headless --script "$1") || status=$?
    [ "$status" -eq 0 ] || fail "the installed game exited with $status"
}
run_entry "$work/look.script"
[ ! -e "$work/data/dorvane" ] || fail "a run that saved nothing made $work/data/dorvane"
run_entry "$work/save.script"
table="$work/data/dorvane/dorvane.hsc"
[ -f "$table" ] || fail "no table in \$XDG_DATA_HOME: $table"
[ "$(stat -c %s "$table")" -eq 200 ] || fail "the table is not 200 bytes"
[ -z "$(ls -A "$work/start")" ] || fail "the game left files where it started: $(ls -A "$work/start")"
(cd "$work/shell" && env XDG_DATA_HOME="$work/data-shell" /usr/games/dorvane --headless --script "$work/save.script") ||
    fail "the installed game started from a shell failed"
[ -f "$work/shell/dorvane.hsc" ] || fail "from a shell the table is not in the current directory"
[ ! -e "$work/data-shell" ] || fail "from a shell the data directory was made"
echo "saved $table"

echo "== apt-get remove --purge"
DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y -qq dorvane >/dev/null ||
    fail "apt-get remove failed"
dpkg-query -W -f='${Status}' dorvane 2>/dev/null | grep -q "install ok installed" &&
    fail "dorvane is still installed"
for f in $files; do
    [ ! -e "$f" ] || fail "$f is left after the removal"
done
echo "check-deb: the package built, validated, installed, ran and went away"
