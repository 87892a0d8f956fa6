#!/usr/bin/env bash
# Every program and library a Windows build makes imports only DLLs that Windows itself has
# (here: that the Wine prefix's system folder holds), so nothing else needs to lie beside it:
# no C++ runtime, no threads library, no zlib.
#   system_imports_test.sh OBJDUMP SYSTEM_FOLDER FILE...
set -u
objdump=$1
system=$2
shift 2
status=0
for file in "$@"; do
  imports=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r')
  if [ -z "$imports" ]; then
    echo "FAIL: $file: no imports read" >&2
    status=1
  fi
  for dll in $imports; do
    if [ -z "$(find "$system" -maxdepth 1 -iname "$dll" -print -quit)" ]; then
      echo "FAIL: $(basename "$file") needs $dll, which Windows does not have" >&2
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "$# files import system DLLs only"
exit $status
