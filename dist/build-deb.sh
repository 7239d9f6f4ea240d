#!/usr/bin/env bash
# Builds the Debian package dorvane_<version>_<arch>.deb from this tree:
#   dist/build-deb.sh [BUILD_DIR]      (default build-deb/; the .deb lands there)
#
# A release build with Debian's build flags (without the web version, which
# the package does not hold), installed into a staging tree
# under /usr (the game in /usr/games), then the Debian parts added by hand:
# the man page and changelog compressed as policy asks, the copyright file,
# the executable stripped, the dependencies computed by dpkg-shlibdeps from
# the libraries the executable links, md5sums, and dpkg-deb builds the file.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/deps.sh
DORVANE_EXTRA_PACKAGES="$DORVANE_DEB_PACKAGES" dorvane_ensure_packages

build=$(realpath -m "${1:-build-deb}")
jobs=${DORVANE_JOBS:-6}
umask 022
export DEB_BUILD_MAINT_OPTIONS=hardening=+all

# Debian's compiler and linker flags (stack protector, format checks,
# fortified functions, read-only relocations), handed to this build alone:
# in the environment they would reach sub-builds for other targets too.
cflags="$(dpkg-buildflags --get CFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDORVANE_TESTS=OFF \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
    -DDORVANE_DESKTOP_EXEC=/usr/games/dorvane -DDORVANE_WEB=OFF >/dev/null
# What the package holds: the game, its man page, its icons and the listing's screenshots.
cmake --build "$build" -j"$jobs" --target dorvane dorvane_icons dorvane_screenshots dorvane_man_page

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
stage="$build/deb-root"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" >/dev/null

strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/games/dorvane"
gzip -9n "$stage/usr/share/man/man6/dorvane.6"
doc="$stage/usr/share/doc/dorvane"
mkdir -p "$doc"
install -m 0644 dist/debian/copyright "$doc/copyright"
gzip -9nc dist/debian/changelog >"$doc/changelog.gz"
chmod 0644 "$doc/changelog.gz"

# dpkg-shlibdeps reads the package's name from debian/control; a minimal one
# in a directory of its own serves.
shlibs="$build/deb-shlibs"
rm -rf "$shlibs"
mkdir -p "$shlibs/debian"
printf 'Source: dorvane\n\nPackage: dorvane\nArchitecture: any\n' >"$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "$stage/usr/games/dorvane" 2>/dev/null |
          sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "dpkg-shlibdeps found no dependencies" >&2; exit 1; }

mkdir -p "$stage/DEBIAN"
size_kib=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@ARCH@/$arch/" -e "s/@INSTALLED_SIZE@/$size_kib/" \
    -e "s/@DEPENDS@/$depends/" dist/debian/control.in >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

rm -f "$build"/dorvane_*.deb
deb="$build/dorvane_${version}_${arch}.deb"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$deb" >/dev/null
echo "$deb"
