#!/bin/bash
# Runs in the booted guest on its second serial port: each line the host sends is a command
# for bash; its output (standard output and error together) comes back, then a line
# "@@rc=STATUS" that ends it. The host drives every step through this.
set -u
port=/dev/ttyS1
stty -F "$port" raw -echo -onlcr 115200
exec <"$port" >"$port" 2>&1
echo "@@ready"
while IFS= read -r line; do
  bash -c "$line" </dev/null
  echo "@@rc=$?"
done
