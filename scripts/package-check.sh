#!/usr/bin/env bash
# Checks a built Debian package of Vorn the way a user meets it: its contents and control
# fields, lintian's verdict, then the installed programs themselves (the command-line tool
# against the golden outputs, the Python module in Debian's python3, the window under a real X
# server, the manual pages), and removes it again. `make package-check` builds the package and
# runs this.
#
# usage: package-check.sh PATH-TO-vorn_VERSION_ARCH.deb
# needs: root or sudo (apt-get install/remove), lintian, and the tools of tests/ui/smoke.sh
set -uo pipefail

deb=${1:?usage: package-check.sh PATH-TO-vorn_VERSION_ARCH.deb}
[ $# -eq 1 ] || { echo "package-check: one package file expected, got: $*" >&2; exit 2; }
[ -f "$deb" ] || { echo "package-check: $deb is not a file" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi

passed=0
failed=0
ok() { echo "ok - $*"; passed=$((passed + 1)); }
not_ok() { echo "not ok - $*" >&2; failed=$((failed + 1)); }
check() { # check DESCRIPTION COMMAND...: one result line for the command's exit status
  local what=$1
  shift
  if "$@"; then ok "$what"; else not_ok "$what"; fi
}

work=$(mktemp -d)
installed=no
cleanup() {
  if [ $installed = yes ]; then
    $SUDO apt-get remove -y -qq vorn >/dev/null 2>&1
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# --- The package file -------------------------------------------------------------------------

field() { dpkg-deb --field "$deb" "$1"; }
version=$(sed -n 's/^project(vorn VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
check "package name, version and architecture are vorn $version $(dpkg --print-architecture)" \
  test "$(field Package) $(field Version) $(field Architecture)" = \
       "vorn $version $(dpkg --print-architecture)"
check "the file is named as Debian names it" \
  test "$(basename "$deb")" = "vorn_${version}_$(dpkg --print-architecture).deb"

depends=$(field Depends)
echo "# Depends: $depends"
depends_on() { tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ .*//' | grep -qx "$1"; }
# dpkg-shlibdeps ran: the C library comes from the binaries, not from a hand-written list.
# The Python module needs Debian's python3 of its minor version and NumPy, which it loads.
for package in fonts-ipafont qt6-translations-l10n libc6 libqt6widgets6 libqt6charts6 python3 \
  python3-numpy; do
  check "Depends names $package" depends_on "$package"
done
# The window opens under X11 through the xcb platform plugin, which is not linked but loaded.
xcb_package=$(dpkg -S 'qt6/plugins/platforms/libqxcb.so' 2>/dev/null | cut -d: -f1 | head -n 1)
if [ -n "$xcb_package" ]; then
  check "Depends names $xcb_package, which ships the xcb platform plugin" depends_on "$xcb_package"
else
  not_ok "no installed package ships the xcb platform plugin, so its package cannot be checked"
fi

dpkg-deb --contents "$deb" >"$work/contents"
# The module's file is named for the Python it is built for: vorn.cpython-311-x86_64-linux-gnu.so.
python_module=usr/lib/python3/dist-packages/vorn$(/usr/bin/python3 -c \
  'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
expected_files=(
  ./usr/bin/vorn
  ./usr/bin/vorn-cli
  ./usr/libexec/vorn/vorn-cli-fit
  ./usr/share/applications/io.github.vorn.Vorn.desktop
  ./usr/share/icons/hicolor/scalable/apps/io.github.vorn.Vorn.svg
  ./usr/share/metainfo/io.github.vorn.Vorn.metainfo.xml
  ./usr/share/man/man1/vorn.1.gz
  ./usr/share/man/man1/vorn-cli.1.gz
  ./usr/share/doc/vorn/copyright
  ./usr/share/doc/vorn/changelog.gz
  "./$python_module"
)
awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sort >"$work/files"
printf '%s\n' "${expected_files[@]}" | sort >"$work/expected"
if cmp -s "$work/files" "$work/expected"; then
  ok "the package holds exactly the programs, Python module, desktop entry, icon, metainfo, man pages and doc files"
else
  not_ok "the package's files differ from the expected list (< expected, > in the package):"
  diff "$work/expected" "$work/files" | grep '^[<>]' | sed 's/^/    /' >&2
fi
check "every entry is owned by root/root" \
  test -z "$(awk '$2 != "root/root"' "$work/contents")"
check "programs and folders are rwxr-xr-x, other files rw-r--r--" test -z "$(awk '
  $6 ~ /^\.\/usr\/(bin|libexec\/vorn)\/./ || $1 ~ /^d/ { if ($1 !~ /^.rwxr-xr-x$/) print; next }
  $1 !~ /^-rw-r--r--$/ { print }' "$work/contents")"

mkdir "$work/tree"
dpkg-deb --extract "$deb" "$work/tree"
for binary in usr/bin/vorn usr/bin/vorn-cli usr/libexec/vorn/vorn-cli-fit "$python_module"; do
  check "$binary is stripped" \
    sh -c '! readelf -S "$1" | grep -q "\.symtab"' sh "$work/tree/$binary"
done
# gzip's header: no stored file name (flag 0x08) and no time stamp (-n), and the extra-flags
# byte 2 of the slowest, best compression (-9).
gzip_9n() {
  local header
  gzip -t "$1" || return 1
  read -r -a header < <(od -An -tu1 -j3 -N6 "$1")
  [ $((header[0] & 8)) -eq 0 ] && [ "${header[*]:1:4}" = "0 0 0 0" ] && [ "${header[5]}" -eq 2 ]
}
for gz in usr/share/man/man1/vorn.1.gz usr/share/man/man1/vorn-cli.1.gz usr/share/doc/vorn/changelog.gz; do
  check "$gz is compressed with gzip -9n" gzip_9n "$work/tree/$gz"
done
check "the copyright file is machine-readable and states GPL-3.0-or-later" sh -c '
  head -n 1 "$1" | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" &&
  grep -q "^License: GPL-3.0-or-later" "$1"' sh "$work/tree/usr/share/doc/vorn/copyright"

# lintian as the archive runs it; errors fail, the rest is shown.
if lintian --fail-on error --display-info "$deb" >"$work/lintian" 2>&1; then
  ok "lintian reports no errors"
else
  not_ok "lintian reports errors"
fi
grep -E '^[EWIP]: ' "$work/lintian" | sed 's/^/# lintian: /'

# --- The installed package --------------------------------------------------------------------

if $SUDO apt-get install -y -qq "$deb" >"$work/install" 2>&1; then
  installed=yes
  ok "apt-get installs $(basename "$deb")"
else
  not_ok "apt-get cannot install $(basename "$deb"):"
  sed 's/^/    /' "$work/install" >&2
fi

if [ $installed = yes ]; then
  check "the installed vorn-cli prints the golden output of the defaults" sh -c '
    LC_ALL=C.UTF-8 /usr/bin/vorn-cli >"$1/default.out" 2>"$1/default.err" &&
    cmp "$1/default.out" "$2/tests/cli/golden/default.out" &&
    cmp "$1/default.err" "$2/tests/cli/golden/default.err"' sh "$work" "$root"
  # The hardened package build against every golden case, not only the defaults.
  check "the installed vorn-cli passes all golden cases" \
    bash "$root/tests/cli/run_golden.sh" /usr/bin/vorn-cli
  check "the installed vorn-cli fit starts its program" sh -c \
    '/usr/bin/vorn-cli fit --help | grep -q "^usage: vorn-cli fit"'
  # Debian's python3 from the root folder, with no PYTHONPATH: the module it finds is the
  # installed one, and it fits as the installed vorn-cli fit does.
  cat >"$work/installed_module.py" <<'PYTHON'
import json, subprocess, sys
import vorn
curve = sys.argv[1]
assert vorn.__file__.startswith("/usr/lib/python3/dist-packages/"), vorn.__file__
cli = subprocess.run(["/usr/bin/vorn-cli", "fit", curve, "--peaks", "2", "--beta", "60",
                      "--format", "json"], capture_output=True, check=True)
sys.exit(vorn.fit(vorn.read_curve(curve), peaks=2, beta=60).to_dict() != json.loads(cli.stdout))
PYTHON
  check "Debian's python3 imports the installed vorn, which fits as the installed vorn-cli" \
    sh -c 'cd / && env -u PYTHONPATH /usr/bin/python3 "$1" "$2"' sh "$work/installed_module.py" \
    "$root/tests/analysis/data/salt.csv"
  check "the installed vorn passes the X11 smoke test" bash "$root/tests/ui/smoke.sh" /usr/bin/vorn
  for page in vorn vorn-cli; do
    check "man finds $page(1) at /usr/share/man/man1/$page.1.gz" \
      test "$(man -w "$page" 2>/dev/null)" = "/usr/share/man/man1/$page.1.gz"
  done

  if $SUDO apt-get remove -y -qq vorn >"$work/remove" 2>&1; then
    installed=no
    ok "apt-get removes vorn"
  else
    not_ok "apt-get cannot remove vorn:"
    sed 's/^/    /' "$work/remove" >&2
  fi
  check "no file of the package is left after the removal" sh -c '
    ! dpkg-query -W -f="\${Status}" vorn 2>/dev/null | grep -q "ok installed" &&
    for file in $(cat "$1"); do f=${file#.}; [ ! -e "$f" ] || exit 1; done' sh "$work/files"
fi

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
