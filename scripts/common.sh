# Shared by run.sh and test.sh: installs what is missing, then configures and
# builds a tree. Sourced, not run.
set -euo pipefail

AQUARIX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# Qt 6 for the user interface (Qt Charts finds itself only with the OpenGL
# development files); the fonts make offscreen test screenshots legible. The
# install test validates the menu entry; the Debian package needs dpkg-dev
# (dpkg-shlibdeps finds its dependencies, with file) and binutils (objdump);
# the report tests read the PDF back with pdftotext (poppler-utils).
AQUARIX_PACKAGES=(cmake ninja-build g++ libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev
                  qt6-base-dev qt6-svg-dev qt6-charts-dev libqt6opengl6-dev fonts-dejavu-core
                  desktop-file-utils dpkg-dev file binutils poppler-utils)

aquarix_install_missing() {
    local missing=()
    for p in "${AQUARIX_PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# aquarix_build DIR [cmake options...]
aquarix_build() {
    local dir="$1"; shift
    cmake -S "$AQUARIX_ROOT" -B "$AQUARIX_ROOT/$dir" -G Ninja "$@" >/dev/null
    cmake --build "$AQUARIX_ROOT/$dir"
}
