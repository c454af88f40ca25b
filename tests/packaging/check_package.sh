#!/usr/bin/env bash
# Checks the man pages, the changelog, the installed tree and, when one has been built, the
# Debian package, lintian's verdict on it included.
# Usage: tests/packaging/check_package.sh [BUILD_DIR]   (default: build, configured already;
# scripts/package's is build-deb)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

version=$(sed -n 's/^project(korax VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "cannot read the project version"; exit 2; }
cmake -S . -B "$build" >/dev/null  # so targets new since the last build are known
cmake --build "$build" -j"$(nproc)" --target korax telk-sim korax_gzipped_docs >/dev/null

# Man pages: no groff warnings, the project's version in the footer, and every option that a
# program's --help lists also described in its page.
for page in korax telk-sim; do
  src=man/$page.1
  warnings=$(groff -man -Tutf8 -ww -z "$src" 2>&1)
  [ -z "$warnings" ] || fail "$src: groff warnings: $warnings"
  grep -q "^\.TH .* \"korax $version\" " "$src" || fail "$src: .TH does not carry version $version"
  text=$(MANWIDTH=100 man -l "$src" 2>/dev/null | col -b)
  for option in $("$build/$page" --help | grep -o -- '--[a-z0-9-]*' | sort -u); do
    grep -q -- "$option" <<<"$text" || fail "$src: $option (from $page --help) is not described"
  done
done

# The changelog's newest entry is this version, signed by the package's maintainer.
changelog=packaging/changelog
head -1 "$changelog" | grep -q "^korax ($version) " ||
  fail "$changelog: the newest entry is not version $version: $(head -1 "$changelog")"
maintainer=$(sed -n 's/^set(CPACK_PACKAGE_CONTACT "\(.*\)")$/\1/p' cmake/packaging.cmake)
grep -m1 '^ -- ' "$changelog" | grep -qF -- " -- $maintainer  " ||
  fail "$changelog: the newest entry is not signed by $maintainer"

# Install into a scratch root and compare the file list.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
expected="usr/bin/korax
usr/bin/telk-sim
usr/lib/systemd/system/korax-fleet.service
usr/lib/systemd/system/korax-fleet.timer
usr/share/bash-completion/completions/korax
usr/share/bash-completion/completions/telk-sim
usr/share/doc/korax/changelog.gz
usr/share/doc/korax/copyright
usr/share/doc/korax/examples/fleet.toml
usr/share/doc/korax/hershey-fonts.txt
usr/share/doc/korax/options.md
usr/share/doc/korax/telk-sim.md
usr/share/doc/korax/user-guide.md
usr/share/korax/Uni2-VGA14.psf.gz
usr/share/man/man1/korax.1.gz
usr/share/man/man1/telk-sim.1.gz"
got=$(cd "$root" && find . -type f | sed 's|^\./||' | sort)
[ "$got" = "$expected" ] || fail "installed files differ:$(diff <(echo "$expected") <(echo "$got") | sed 's/^/ /')"
for page in korax telk-sim; do
  gz=$root/usr/share/man/man1/$page.1.gz
  [ -f "$gz" ] && { cmp -s <(gzip -dc "$gz") "man/$page.1" || fail "$page.1.gz is not man/$page.1"; }
done
cmp -s <(gzip -dc "$root/usr/share/doc/korax/changelog.gz") "$changelog" ||
  fail "changelog.gz is not $changelog"
grep -q 'A. V. Hershey' "$root/usr/share/doc/korax/hershey-fonts.txt" ||
  fail "hershey-fonts.txt lacks the acknowledgement"
grep -qx 'Files: usr/share/korax/Uni2-VGA14.psf.gz' "$root/usr/share/doc/korax/copyright" ||
  fail "copyright does not give the bundled font's terms"
# The nightly units as systemd reads them, run on the korax installed here; the example
# inventory as korax checks it (its ports are the example's, on no machine).
if ! command -v systemd-analyze >/dev/null 2>&1; then
  fail "systemd-analyze is not installed (scripts/install-deps installs systemd)"
else
  mkdir "$scratch/units"
  for unit in korax-fleet.service korax-fleet.timer; do
    sed "s|/usr/bin/korax|$root/usr/bin/korax|" "$root/usr/lib/systemd/system/$unit" \
      >"$scratch/units/$unit"
  done
  # An unknown key is only a warning to systemd-analyze: anything it says is a fault here.
  if ! verified=$(systemd-analyze verify --man=no "$scratch/units/korax-fleet.service" \
    "$scratch/units/korax-fleet.timer" 2>&1) || [ -n "$verified" ]; then
    fail "systemd-analyze verify: $verified"
  fi
fi
# The unit's copy of the metrics into node_exporter's directory, run on a scratch tree: nothing
# before the first run or without node_exporter, then korax.prom readable by all.
publish=$(sed -n "s|^ExecStopPost=+/bin/sh -c '\\(.*\\)'$|\\1|p" "$root/usr/lib/systemd/system/korax-fleet.service")
publish=${publish//\/var\/lib/$scratch/var/lib}
mkdir -p "$scratch/var/lib/korax"
sh -c "$publish" || fail "korax-fleet.service's metrics copy fails without node_exporter"
mkdir -p "$scratch/var/lib/prometheus/node-exporter"
sh -c "$publish" || fail "korax-fleet.service's metrics copy fails before the first run"
echo 'korax_drive_up{drive="a"} 1' >"$scratch/var/lib/korax/korax.prom"
chmod 600 "$scratch/var/lib/korax/korax.prom"
sh -c "$publish" || fail "korax-fleet.service's metrics copy fails"
published=$scratch/var/lib/prometheus/node-exporter/korax.prom
cmp -s "$published" "$scratch/var/lib/korax/korax.prom" && [ "$(stat -c %a "$published")" = 644 ] ||
  fail "korax-fleet.service does not put a readable korax.prom beside node_exporter"
grep -q '^ExecStart=/usr/bin/korax fleet backup /etc/korax/fleet.toml$' \
  "$root/usr/lib/systemd/system/korax-fleet.service" ||
  fail "korax-fleet.service does not back up /etc/korax/fleet.toml"
example_errors=$("$root/usr/bin/korax" fleet check "$root/usr/share/doc/korax/examples/fleet.toml" \
  2>&1 >/dev/null | grep -v 'usb-FTDI.* does not exist$' || true)
[ -z "$example_errors" ] || fail "the example inventory: $example_errors"

# The installed guide speaks of the installed commands, not of a source tree.
if grep -nE 'scripts/|build/|build tree' "$root"/usr/share/doc/korax/*.md; then
  fail "the installed documentation names a source tree's commands (above)"
fi
"$root/usr/bin/korax" --version | grep -q "${version%.0}" || fail "korax --version does not say $version"

# The package, if scripts/package has made one.
deb=$(ls "$build"/korax_*.deb 2>/dev/null | head -1 || true)
if [ -n "$deb" ]; then
  [ "$(dpkg-deb -f "$deb" Package)" = korax ] || fail "$deb: package name"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$deb: version is not $version"
  depends=$(dpkg-deb -f "$deb" Depends)
  for dep in hershey-fonts-data libncursesw6 libserialport0 zlib1g libtomlplusplus3; do
    grep -q "$dep" <<<"$depends" || fail "$deb: Depends lacks $dep: $depends"
  done
  for recommended in ncurses-term git; do
    grep -q "$recommended" <<<"$(dpkg-deb -f "$deb" Recommends)" ||
      fail "$deb: Recommends lacks $recommended"
  done
  # The pictures are encoded by korax itself: no image library comes along.
  for lib in libchafa libglib libsixel; do
    grep -q "$lib" <<<"$depends" && fail "$deb: depends on $lib: $depends"
  done
  # The bitmap font travels in the package: nothing that sets up keyboards or consoles is
  # pulled in, not even as a recommendation (apt installs those by default).
  relations="$depends, $(dpkg-deb -f "$deb" Recommends)"
  for heavy in console-data console-setup console-setup-linux kbd keyboard-configuration \
    xkb-data; do
    grep -qE "(^|[ ,|])$heavy([ ,(]|$)" <<<"$relations" && fail "$deb: depends on $heavy: $relations"
  done
  files=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort)
  [ "$files" = "$expected" ] || fail "$deb: contents differ:$(diff <(echo "$expected") <(echo "$files") | sed 's/^/ /')"
  dpkg-deb -x "$deb" "$scratch/deb"
  grep -qaF /usr/share/korax/Uni2-VGA14.psf "$scratch/deb/usr/bin/korax" ||
    fail "$deb: korax does not look for its font in /usr/share/korax"
  # Hardened and stripped as Debian's own programs are; lintian reports these only as
  # information, and the stack protector not at all.
  for program in korax telk-sim; do
    elf=$scratch/deb/usr/bin/$program
    readelf -h "$elf" | grep -q 'Type: *DYN' || fail "$program: not position-independent"
    readelf -lW "$elf" | grep -q GNU_RELRO || fail "$program: no RELRO"
    readelf -d "$elf" | grep -q BIND_NOW || fail "$program: not bound at load time (-z now)"
    symbols=$(readelf -W --dyn-syms "$elf")
    grep -q '__stack_chk_fail@' <<<"$symbols" || fail "$program: no stack protector"
    grep -qE '__[a-z]+_chk@' <<<"$symbols" || fail "$program: no fortified functions"
    readelf -SW "$elf" | grep -qE '\.comment|\.debug_' && fail "$program: not stripped of .comment"
  done
  # Errors and warnings fail; informational tags are shown.
  if ! command -v lintian >/dev/null 2>&1; then
    fail "lintian is not installed (scripts/install-deps installs it)"
  elif ! report=$(lintian --fail-on error,warning --display-info "$deb" 2>&1); then
    fail "$deb: lintian reports errors or warnings:"$'\n'"$report"
  else
    grep -v 'running with root privileges' <<<"$report" | sed 's/^/lintian: /' || true
  fi
else
  echo "no package in $build (run scripts/package): package checks skipped"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures packaging check(s) failed"
  exit 1
fi
echo "packaging checks passed"
