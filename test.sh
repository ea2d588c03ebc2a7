#!/usr/bin/env bash
# Installs what is missing, builds the asan preset and runs every test with
# ctest: the tests that need no display directly, GUI tests under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps
# Warnings stay warnings unless LUMELLE_WERROR=ON (CI sets it).
cmake --preset asan -DLUMELLE_WERROR="${LUMELLE_WERROR:-OFF}" >/dev/null
cmake --build --preset asan

JOBS=$(nproc)
ctest --preset asan -L core -j "$JOBS"
# GUI tests may be absent in a partial build; -L gui with none is not a failure.
# Window tests spend most of their time waiting on their X servers and the
# programs they start, so twice as many run as there are cores.
if ctest --preset asan -L gui -N | grep -q "Total Tests: [1-9]"; then
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" ctest --preset asan -L gui -j "$((JOBS * 2))"
fi
