#!/usr/bin/env bash
# Checks Velmorix.exe as a file: a 64-bit Windows GUI program that needs no DLL beside it
# (it imports system DLLs only), with its manifest (common controls 6, not aware of display
# scaling) and its version information.
# Usage: check-executable.sh OBJDUMP Velmorix.exe VERSION
set -euo pipefail
objdump=${1:?objdump}
program=${2:?Velmorix.exe}
version=${3:?the version the project gives}
status=0
fail() {
  echo "$program: $*" >&2
  status=1
}

headers="$("$objdump" -p "$program")"
grep -q "file format pei-x86-64" <<<"$headers" || fail "not a 64-bit Windows program"
grep -Eq "^Subsystem[[:space:]]+0*2[[:space:]]" <<<"$headers" || fail "not a GUI program"

system_dlls=" kernel32.dll user32.dll gdi32.dll comdlg32.dll comctl32.dll shell32.dll msimg32.dll uxtheme.dll msvcrt.dll advapi32.dll ole32.dll "
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z')
[ -n "$imports" ] || fail "imports nothing"
for dll in $imports; do
  [[ "$system_dlls" == *" $dll "* ]] || fail "needs $dll, which Windows does not bring"
done

# The manifest is stored as it is written; the version strings in UTF-16.
text=$(strings -a "$program")
grep -q 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' <<<"$(tr -s ' \n' ' ' <<<"$text")" ||
  fail "no manifest asking for common controls 6"
grep -Eq '<dpiAware[^>]*>false</dpiAware>' <<<"$text" || fail "the manifest does not say it is not aware of display scaling"
wide=$(strings -a -n 3 -el "$program")
grep -qx "Velmorix.exe" <<<"$wide" || fail "no version information naming Velmorix.exe"
grep -qx "$version" <<<"$wide" || fail "no version $version"

[ $status -eq 0 ] && echo "$program: one 64-bit GUI program; imports: $(echo $imports)"
exit $status
