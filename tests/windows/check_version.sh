#!/bin/sh
# Fails unless the version resource of the Windows program, as Windows
# reads it (version_info.exe under wine), holds the project's version,
# name, description and copyright: what Explorer's Properties and
# PowerShell's Get-Item show. The internal and original names are the
# program's own (tagshift, tagshift-batch).
#
#   sh tests/windows/check_version.sh WINE VERSION_INFO.exe PROGRAM.exe \
#     VERSION FILEVERSION DESCRIPTION COPYRIGHT
set -eu

[ $# -eq 7 ] ||
  { echo "usage: $0 WINE VERSION_INFO.exe PROGRAM.exe VERSION FILEVERSION DESCRIPTION COPYRIGHT" >&2 && exit 2; }
wine=$1 helper=$2 program=$3 version=$4 fileversion=$5 description=$6 copyright=$7
name=$(basename "$program" .exe)

expected="FILEVERSION=$fileversion
CompanyName=the tagshift developers
FileDescription=$description
FileVersion=$version
InternalName=$name
LegalCopyright=$copyright
OriginalFilename=$name.exe
ProductName=tagshift
ProductVersion=$version"

actual=$("$wine" "$helper" "$program" | tr -d '\r')
if [ "$actual" != "$expected" ]; then
  printf 'check_version: the version resource of %s is\n%s\ncheck_version: and should be\n%s\n' \
    "$program" "$actual" "$expected" >&2
  exit 1
fi
echo "$actual"
echo "check_version: the version resource of $program is complete"
