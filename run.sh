#!/usr/bin/env bash
# Installs what is missing, builds the programs, the plug-in and the tools
# (default preset, target "programs": no tests or benchmarks) and starts the
# manager Marvik on its default local data folder. Without $DISPLAY the
# manager runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps
cmake --preset default >/dev/null
cmake --build --preset programs

BIN=build/default/bin
"$BIN/lumelle-info"

if [ ! -x "$BIN/Marvik" ]; then
  echo "The manager Marvik is not built yet; the data folder and version above are what the programs use."
  exit 0
fi

if [ -z "${DISPLAY:-}" ]; then
  echo "No \$DISPLAY: starting Marvik under Xvfb."
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$BIN/Marvik" "$@"
fi
exec "$BIN/Marvik" "$@"
