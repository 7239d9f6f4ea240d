# Sourced by ./play and ./test: makes sure the Debian packages the build needs
# are installed. As root it installs them with apt-get; otherwise it prints the
# one command to run and stops.
DORVANE_PACKAGES="build-essential cmake pkg-config libsdl2-dev libx11-dev libadplug-dev libpng-dev libgtest-dev libbenchmark-dev desktop-file-utils appstream man-db groff-base xvfb"
# Only for dist/build-deb.sh: dpkg-shlibdeps, dpkg-buildflags, dpkg-deb.
DORVANE_DEB_PACKAGES="dpkg-dev"
# Only for tests/fuzz/run.sh: clang with libFuzzer and its sanitizer runtimes.
DORVANE_FUZZ_PACKAGES="clang libclang-rt-14-dev"

dorvane_missing_packages() {
    local missing="" p
    for p in $DORVANE_PACKAGES ${DORVANE_EXTRA_PACKAGES:-}; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    echo "$missing"
}

dorvane_ensure_packages() {
    local missing
    missing=$(dorvane_missing_packages)
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing:$missing"
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null || {
            echo "apt-get could not install:$missing" >&2; exit 1; }
    else
        echo "Some packages are missing. Run this once, then try again:"
        echo "  sudo apt-get install -y$missing"
        exit 1
    fi
}
