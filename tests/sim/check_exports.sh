#!/bin/sh
# The driver library exports its nine entry points and the clock with its yield, and nothing else.
set -eu
expected="closeZIZEROVI dopts geterrstr inportisa inportpci outportisa outportpci setupZIZEROVI setupchips vantorpnp_monotonic_seconds vantorpnp_yield"
actual=$(nm -D --defined-only --format=posix "$1" | awk '{print $1}' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
    echo "exported: $actual"
    echo "expected: $expected"
    exit 1
fi
