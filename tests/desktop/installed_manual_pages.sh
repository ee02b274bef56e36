#!/bin/sh
# installed_manual_pages.sh <build folder>: installs the build into a temporary prefix and checks that
# every program's manual page, the configuration file's page and the completion are where man and
# bash-completion look, that man renders each page without a warning, and that every program answers
# --help and --version without a display. A Debian package built from this build (./build.sh
# package) must hold the same files.
set -eu
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cmake --install "$build" --prefix "$root/usr" >/dev/null
share=$root/usr/share
failed=0
fail() { echo "FAILED: $*"; failed=1; }

files="man/man1/irtool.1.gz man/man1/irtool-cli.1.gz man/man1/irtool-bridge.1.gz man/man1/irmodule-sim.1.gz
man/man5/irtool-bridge.conf.5.gz bash-completion/completions/irtool-cli"
for f in $files; do
  [ -f "$share/$f" ] || fail "share/$f is not installed"
done
# The pages are made from --help and --version, which must work where there is no display.
for program in irtool irtool-cli irtool-bridge irmodule-sim; do
  bin=$root/usr/bin/$program
  if [ ! -x "$bin" ]; then
    fail "$program is not installed in bin/"
    continue
  fi
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" --help 2>&1 | grep -q '^Usage: ' || fail "$program --help gives no usage without a display"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" --version 2>&1 | grep -q "^$program [0-9]" || fail "$program --version gives no version without a display"
done

for page in "$share"/man/man*/*.gz; do
  [ -f "$page" ] || continue
  # man prints groff's warnings on standard error, the page on standard output.
  warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man cannot render ${page#$share/}"
  [ -z "$warnings" ] || fail "${page#$share/}: $warnings"
  MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | grep -q '^NAME' || fail "${page#$share/} has no NAME section"
done

# The package is checked when one was built from this build's pages; an older one says nothing.
for deb in "$build"/irtool_*.deb; do
  [ -f "$deb" ] || continue
  if [ "$deb" -ot "$build/docs/man/irtool-cli.1.gz" ]; then
    echo "$deb is older than the manual pages: not checked (./build.sh package builds it again)"
    continue
  fi
  listing=$(dpkg-deb -c "$deb")
  for f in $files; do
    echo "$listing" | grep -q " \./usr/share/$f\$" || fail "$(basename "$deb") holds no /usr/share/$f"
  done
done
[ "$failed" -eq 0 ] && echo "manual pages and completion are installed and render without warnings"
exit "$failed"
