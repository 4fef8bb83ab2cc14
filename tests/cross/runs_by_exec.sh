#!/bin/sh
# Whether a program built for another processor runs when it is exec'd, as
# the end-to-end, terminal and fault tests start the program: that takes
# qemu-user registered with binfmt_misc.
program=$1
if setsid -w "$program" '/?' </dev/null >/dev/null 2>&1; then
  exit 0
fi
echo "$program does not run when exec'd: register qemu-user with binfmt_misc" \
  "(as root: cmake/qemu-binfmt.sh $2), or the tests that start the program fail"
exit 1
