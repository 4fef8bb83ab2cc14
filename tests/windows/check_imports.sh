#!/bin/sh
# Fails unless the Windows program imports only DLLs that every Windows
# system has: no C++ run-time, libgcc or winpthread DLL that a user would
# have to carry beside tagshift.exe.
#
#   sh tests/windows/check_imports.sh OBJDUMP PROGRAM.exe
set -eu

# Part of Windows itself since Windows XP (msvcrt.dll is the system's own C
# library, which mingw-w64's run-time is built on).
allowed="KERNEL32.dll msvcrt.dll ntdll.dll ADVAPI32.dll USER32.dll"

[ $# -eq 2 ] || { echo "usage: $0 OBJDUMP PROGRAM.exe" >&2 && exit 2; }
objdump=$1 program=$2

imports=$("$objdump" -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$imports" ] || { echo "check_imports: $objdump found no imports in $program" >&2 && exit 1; }
status=0
for dll in $imports; do
  # Windows' file names know no case.
  if echo " $allowed " | grep -qiF " $dll "; then
    echo "check_imports: $dll (system)"
  else
    echo "check_imports: $dll is not a system DLL (allowed: $allowed)"
    status=1
  fi
done
exit $status
