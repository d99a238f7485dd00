#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vorn need.
# Only the missing ones are installed, so a second call costs a dpkg query.
#   install-deps.sh           what building, running and testing need
#   install-deps.sh package   that and the tools that build and check the Debian package
set -euo pipefail

packages=(
  # toolchain and test frameworks
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  # libFuzzer and the sanitizer run-times come with Debian's clang
  clang libclang-rt-dev
  # make format and make check-format: Debian's clang-format (14), the version .clang-format is
  # written for, since another version may format the same file differently
  clang-format
  # the window: Qt 6 Widgets, Concurrent and Charts, the uic compiler, the platform plugins, and
  # Qt SVG for the analysis page's chart exported as SVG
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev qt6-qpa-plugins libgl-dev
  qt6-svg-dev
  # the analysis of measured curves: least squares, exponential integrals, JSON
  libceres-dev libeigen3-dev libboost-math-dev nlohmann-json3-dev
  # the XML sequence files of TL readers (.xsyg)
  libpugixml-dev
  # the Python module: pybind11 and Python's headers to build it, NumPy for its arrays
  pybind11-dev python3-dev python3-numpy
  # batches beyond one machine: examples/dask_batch.py and its test fit on a Dask cluster
  python3-dask python3-distributed
  # Japanese fonts for the captions and the chart, and Qt's own texts in Japanese
  fonts-ipafont qt6-translations-l10n
  # the window tests deliver platform events through Qt's private platform interface
  qt6-base-private-dev
  # a real X server for the smoke test and the screenshots; the smoke test types into the
  # window (xdotool) and sends the window manager's close (Xlib); it looks at a picture of the
  # grown window (imagemagick)
  xvfb xauth x11-utils xdotool libx11-dev imagemagick
  # a decimal-comma locale for the command-line tests (localedef and the locale sources)
  locales
  # validators for the installed desktop entry and metainfo, and man for the manual pages
  appstream desktop-file-utils man-db
)
if [ "${1:-}" = package ]; then
  # dpkg-shlibdeps computes the package's dependencies and CPack finds the binaries for it
  # with file; lintian checks the package
  packages+=(dpkg-dev file lintian)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
