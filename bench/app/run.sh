#!/usr/bin/env bash
# Resident memory of `orvanta-radio-cli headless` after SECONDS of playing the
# own MP3 path beside mpv on the same stream, then the application model's
# cost per tick with 200 stations and nothing changing.
#   bench/app/run.sh [RUNS] [SECONDS]   (default 3 runs of 60 s)
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps
scripts/build >/dev/null
build/bench/app/bench_model_ticks
build/bench/app/bench_headless_memory build/src/app/orvanta-radio-cli "${1:-3}" "${2:-60}"
