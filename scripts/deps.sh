# Sourced by ./play and ./test: makes sure the Debian packages the build needs
# are installed. As root it installs them with apt-get; otherwise it prints the
# one command to run and stops.
DORVANE_PACKAGES="build-essential cmake pkg-config libsdl2-dev libx11-dev libadplug-dev libpng-dev zlib1g-dev libgtest-dev libbenchmark-dev desktop-file-utils appstream man-db groff-base xvfb libxtst-dev openbox strace cppcheck clang-format"
# Only for dist/build-deb.sh: dpkg-shlibdeps, dpkg-buildflags, dpkg-deb.
DORVANE_DEB_PACKAGES="dpkg-dev"
# The web build and its browser tests: emscripten, chromium, and puppeteer-core
# from the npm registry (never a browser download) in DORVANE_NODE_MODULES.
DORVANE_WEB_PACKAGES="emscripten chromium"
DORVANE_PUPPETEER="puppeteer-core@24.43.1"
export DORVANE_NODE_MODULES="${DORVANE_NODE_MODULES:-${XDG_CACHE_HOME:-$HOME/.cache}/dorvane-web}"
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

# The web tools are installed as root; otherwise the web build and the
# browser tests are left out (CMake says so) and the rest goes on.
#   dorvane_ensure_web_tools          emscripten (the web build)
#   dorvane_ensure_web_tools --tests  also chromium and puppeteer-core (the browser tests)
dorvane_ensure_web_tools() {
    local missing="" p packages="emscripten"
    [ "${1:-}" = "--tests" ] && packages=$DORVANE_WEB_PACKAGES
    for p in $packages; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
    done
    [ "${1:-}" = "--tests" ] && ! command -v npm >/dev/null && missing="$missing npm"
    if [ -n "$missing" ]; then
        if [ "$(id -u)" -ne 0 ]; then
            echo "No web build or browser tests without:$missing (sudo apt-get install -y --no-install-recommends$missing)"
            return 0
        fi
        echo "Installing:$missing"
        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null || {
            echo "apt-get could not install:$missing" >&2; exit 1; }
    fi
    if [ "${1:-}" = "--tests" ] && [ ! -f "$DORVANE_NODE_MODULES/node_modules/puppeteer-core/package.json" ]; then
        mkdir -p "$DORVANE_NODE_MODULES"
        npm install --prefix "$DORVANE_NODE_MODULES" --no-audit --no-fund --silent "$DORVANE_PUPPETEER" >/dev/null || {
            echo "npm could not install $DORVANE_PUPPETEER" >&2; exit 1; }
    fi
}
