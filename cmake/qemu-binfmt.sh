#!/usr/bin/env bash
# Registers qemu-user-static with binfmt_misc for the given targets
# (aarch64, arm, s390x), so that the test programs can exec the target's
# binaries as they exec the host's. Run as root; idempotent.
#
# The flags are PF: P keeps argv[0] as the caller gave it, F opens the
# emulator once at registration, so it is found in every mount namespace.
# Debian's own registration adds O, which hands the emulator the binary as
# an open descriptor that the program then holds for its whole run, one
# fewer for its own files: that breaks the out-of-handles cases.
set -euo pipefail

binfmt=/proc/sys/fs/binfmt_misc

[ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"

for target in "$@"; do
  conf=/usr/lib/binfmt.d/qemu-$target.conf
  [ -f "$conf" ] || { echo "qemu-binfmt: $conf is missing (install qemu-user-static)" >&2 && exit 1; }
  entry=$binfmt/qemu-$target
  if [ -f "$entry" ]; then
    ! grep -qx 'flags: PF' "$entry" || ! grep -qx enabled "$entry" || continue
    echo -1 >"$entry"
  fi
  # Debian's line with the flags replaced: the last field.
  sed 's/:[A-Z]*$/:PF/' "$conf" >"$binfmt/register"
  echo "qemu-binfmt: registered qemu-$target with flags PF"
done
