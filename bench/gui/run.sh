#!/usr/bin/env bash
# orvanta-radio beside Strawberry under Xvfb on the same local stream: time to
# the main window, CPU and resident memory after SECONDS of playing with the
# spectrum shown (Strawberry's analyser is in its main window).
#   bench/gui/run.sh [RUNS] [SECONDS]   (default 3 runs of 60 s)
# Strawberry and xdotool are installed here only, not by install-deps.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
for p in strawberry xdotool; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$p" >/dev/null
done
scripts/build >/dev/null
xvfb-run -a -s "-screen 0 1600x1000x24" \
  build/bench/gui/bench_gui_player build/src/app/gui/orvanta-radio "${1:-3}" "${2:-60}"
