#!/usr/bin/env bash
# Every program and library a Windows build makes imports only DLLs that Windows itself has
# (here: that the Wine prefix's system folder holds), so nothing else needs to lie beside it:
# no C++ runtime, no threads library, no zlib. With --known, each must also be one of the
# known DLLs of every Windows from 7 to 11, which Windows takes from the system folder
# whatever lies beside the program; any other is loaded by the program itself.
#   system_imports_test.sh [--known] OBJDUMP SYSTEM_FOLDER FILE...
set -u
known=""
if [ "$1" = "--known" ]; then
  known="advapi32 clbcatq comdlg32 difxapi gdi32 imagehlp imm32 kernel32 msctf msvcrt normaliz
    nsi ole32 oleaut32 psapi rpcrt4 sechost setupapi shell32 shlwapi user32 wldap32 ws2_32"
  shift
fi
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
    name=$(echo "${dll%.*}" | tr '[:upper:]' '[:lower:]')
    if [ -n "$known" ] && ! echo " $known " | tr '\n' ' ' | grep -q " $name "; then
      echo "FAIL: $(basename "$file") imports $dll, which Windows looks for beside it first" >&2
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "$# files import system DLLs only"
exit $status
