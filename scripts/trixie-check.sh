#!/usr/bin/env bash
# The README's `make test` on a fresh Debian 13 (trixie) made with debootstrap: a normal user with
# sudo, a plain clone in a folder whose path holds a space. The generated data must have the same
# checksums as this machine's build, a tree built only so far as `make run` builds must install,
# and an install from a tree that lacks a file must copy nothing.
# Usage: scripts/trixie-check.sh [HOST_BUILD]   (HOST_BUILD: this machine's built tree, default build)
# Needs root (debootstrap, chroot, bind mounts) and debootstrap; skips with the reason otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
host_build=${1:-build}
release=trixie
user=tester
if [ "$(id -u)" -ne 0 ]; then
  echo "trixie-check: skipped: needs root for debootstrap, chroot and its mounts"
  exit 0
fi
if ! command -v debootstrap >/dev/null; then
  echo "trixie-check: skipped: debootstrap is missing (Debian package debootstrap)"
  exit 0
fi
[ -x "$host_build/assetgen" ] || { echo "trixie-check: $host_build/assetgen is not built" >&2; exit 1; }

# Debian's own registry as this machine's apt sources name it.
mirror=$(grep -hs '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{ for (i = 2; i <= NF; ++i) print $i }' \
  | grep -m1 -E '/debian/?$' || true)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" && $2 ~ /\/debian\/?$/ { print $2; exit }' /etc/apt/sources.list 2>/dev/null || true)
[ -n "$mirror" ] || mirror=http://deb.debian.org/debian

root=$(mktemp -d /var/tmp/seventy-trixie.XXXXXX)
chmod 755 "$root"  # the system's root folder, which its users pass through
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; --i)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
  # Only once nothing of the host is mounted inside: never remove through a bind mount.
  if grep -q " $root/" /proc/mounts; then
    echo "trixie-check: $root still has mounts; left in place" >&2
  else
    rm -rf --one-file-system "$root"
  fi
}
trap cleanup EXIT
step() {
  echo "trixie-check: $1 ($SECONDS s so far)"
}

step "debootstrap $release from $mirror into $root"
debootstrap --variant=minbase --include=sudo,git,ca-certificates,make "$release" "$root" "$mirror" \
  > "$root.debootstrap.log" 2>&1 || { tail -20 "$root.debootstrap.log" >&2; exit 1; }
rm -f "$root.debootstrap.log"
for fs in proc sys dev dev/pts; do
  mount --bind "/$fs" "$root/$fs"
  mounted+=("$root/$fs")
done
cp /etc/resolv.conf /etc/hosts "$root/etc/"
chroot "$root" useradd -m -s /bin/bash "$user"
echo "$user ALL=(ALL) NOPASSWD: ALL" > "$root/etc/sudoers.d/$user"
chmod 440 "$root/etc/sudoers.d/$user"

# A plain clone of this checkout's commit, nothing beside it (no module corpus).
home=/home/$user
checkout="$home/plain dir/seventy"
if git -C "$source_dir" rev-parse --git-dir > /dev/null 2>&1; then
  git clone -q --no-hardlinks "$source_dir" "$root$checkout"
else
  # A checkout without git's metadata: its files, without the build folders.
  mkdir -p "$root$checkout"
  tar -C "$source_dir" --exclude='./build*' -cf - . | tar -C "$root$checkout" -xf -
fi
chroot "$root" chown -R "$user:$user" "$home/plain dir"

as_user() {
  chroot "$root" runuser -u "$user" -- env -i HOME="$home" USER="$user" PATH=/usr/local/bin:/usr/bin:/bin \
    LANG=C.UTF-8 bash -c "set -euo pipefail; cd \"$checkout\"; $1"
}

step "make test as $user in '$checkout'"
# Every check below runs even when one fails, so that one run shows every fault.
faults=()
as_user 'make test 2>&1 | tee ~/make-test.log' < /dev/null || faults+=("make test failed")
# One rule writes dati: with the rest built, a parallel build that makes dati anew runs assetgen
# once (two targets that each had the rule both ran it, at once, into the same folder).
runs=$(as_user 'rm -rf build/dati && cmake --build build -j 4 2>&1' | grep -c 'Generating the data folder dati' || true)
[ "$runs" -eq 1 ] || faults+=("a parallel build ran assetgen into dati $runs times")

step "installs from a tree built as far as make run builds, and from a tree that lacks a file"
# make run builds the program, dati, the manual page and the changelog; not the icons or the screenshot.
as_user 'rm -rf build/icons build/screenshots
  cmake --install build --prefix ~/after-run > ~/install.log
  grep -q "Not installed: the desktop entry" ~/install.log
  (cd / && env -u XDG_DATA_HOME XDG_DATA_DIRS=/nowhere ~/after-run/bin/seventy --headless --stop-after=1)
  rm build/man/seventy.1.gz
  if cmake --install build --prefix ~/half > ~/half.log 2>&1; then echo "an install without its manual page succeeded"; exit 1; fi
  tr -s " \n" "  " < ~/half.log | grep -q "is not built, so nothing was installed"  # CMake wraps its messages
  [ ! -e ~/half ] || { echo "a failed install left ~/half"; exit 1; }' || faults+=("the install checks failed")

step "the generated data against this machine's"
as_user 'build/assetgen --checksums build/dati' > "$root.trixie.sha256"
"$host_build/assetgen" --checksums "$host_build/dati" > "$root.host.sha256"
diff "$root.host.sha256" "$root.trixie.sha256" ||
  faults+=("the data generated on $release differs from this machine's (above: < here, > $release)")
rm -f "$root.host.sha256" "$root.trixie.sha256"
if [ ${#faults[@]} -gt 0 ]; then
  printf 'trixie-check: %s\n' "${faults[@]}" >&2
  exit 1
fi
step "done: make test passed on $release as $user, the same data as here"
