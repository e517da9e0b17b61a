#!/usr/bin/env bash
# Soak: hours of the windowless player on the own MP3 path, then a run on the
# platform path, against the demo broadcast (titles every 2 s, sources
# restarting every 10 min). Writes CSV, PNG and a summary per run.
#   bench/soak/run.sh [OWN_MINUTES] [PLATFORM_MINUTES] [OUT_FOLDER]
#   (default 120, 30 and build/soak)
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/install-deps
scripts/build >/dev/null
out="${3:-build/soak}"
mkdir -p "$out"
build/bench/soak/bench_soak build/src/app/orvanta-radio-cli own "${1:-120}" "$out/own"
build/bench/soak/bench_soak build/src/app/orvanta-radio-cli platform "${2:-30}" "$out/platform"
