#!/usr/bin/env bash
# Builds the program alone (the `release` preset, no GoogleTest needed), makes the Debian package
# with cpack, installs it with dpkg, runs the installed program and reads its manual page, then
# removes the package again. Needs root, dpkg and man. Usage: packaging/check_package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "check_package: $*" >&2
  exit 1
}

# dpkg with the package database's lock waited for (up to ten minutes), as apt-get waits for it.
dpkg_waiting() {
  local tries=0 errors
  until errors=$(dpkg "$@" 2>&1 >/dev/null); do
    if [[ "$errors" != *lock* ]] || [ $((tries += 1)) -gt 120 ]; then
      echo "$errors" >&2
      return 1
    fi
    sleep 5
  done
}

was_installed=false
if dpkg -s tilefuse >/dev/null 2>&1; then
  was_installed=true
fi
scratch=$(mktemp -d)
cleanup() {
  rm -rf "$scratch"
  if ! $was_installed && dpkg -s tilefuse >/dev/null 2>&1; then
    dpkg_waiting -r tilefuse
  fi
}
trap cleanup EXIT

cmake --workflow --preset release
(cd build-release && cpack -G DEB -B "$scratch/package" >/dev/null)
debs=("$scratch"/package/tilefuse_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single package: ${debs[*]}"
deb=${debs[0]}
echo "package: $(basename "$deb")"

# What the package holds and needs.
contents=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
expected=$'./usr/bin/tilefuse\n./usr/share/man/man1/tilefuse.1.gz'
[ "$contents" = "$expected" ] || fail "unexpected contents:"$'\n'"$contents"
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libc6 libstdc++6; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

dpkg_waiting -i "$deb"
[ "$(command -v tilefuse)" = /usr/bin/tilefuse ] || fail "tilefuse is not /usr/bin/tilefuse"
version=$(tilefuse --version)
[[ "$version" == *"*** tilefuse version 3 "* ]] || fail "unexpected --version output: $version"

# Every library the installed program loads comes from a package it depends on.
while read -r lib; do
  owner=$(dpkg -S "$(realpath "$lib")" 2>/dev/null | head -1 | cut -d: -f1) ||
    owner=$(dpkg -S "$lib" 2>/dev/null | head -1 | cut -d: -f1) || true
  [ -n "$owner" ] || fail "no package owns $lib"
  [[ "$depends" == *"$owner"* ]] || fail "$lib comes from $owner, which Depends does not name"
done < <(ldd /usr/bin/tilefuse | awk '$3 ~ /^\// {print $3}')

page=$(MANWIDTH=80 man -l /usr/share/man/man1/tilefuse.1.gz 2>&1)
for heading in NAME SYNOPSIS OPTIONS "INTERACTIVE MODE" FILES "EXIT STATUS" EXAMPLES; do
  grep -q "^$heading\$" <<<"$page" || fail "the manual page has no $heading section"
done
warnings=$(MANWIDTH=80 man --warnings -l /usr/share/man/man1/tilefuse.1.gz 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page draws warnings: $warnings"

# The installed program repairs the bundled example.
cp examples/heatmap.eps "$scratch/"
(cd "$scratch" && tilefuse -q -r heatmap.eps) || fail "the installed program did not repair the example"
[ -s "$scratch/heatmap_r.eps" ] || fail "no repaired example"

echo "check_package: $(basename "$deb") installs, runs and shows its manual page"
