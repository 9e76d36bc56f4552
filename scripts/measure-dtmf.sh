#!/bin/bash
# The DTMF decoder beside multimon-ng on the same raw 22050 Hz s16le files:
# the tone cases (16 keys at 40/40 ms, frequency errors of 1.5 and 3.5 %,
# 23 ms bursts, twist, 15 dB SNR), the test tape's dynamic range (54 bursts,
# +3 down to -50 dBm0), three synthesised pieces of music and minutes of
# espeak-ng speech in five languages; then the cost of one 60 ms block
# (medians of 9 repetitions).
# Builds what it needs in BUILD_DIR (configured with -DONDRIX_BENCH=ON).
# Usage: scripts/measure-dtmf.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
multimon=$(command -v multimon-ng || true)
if [ -z "$multimon" ]; then
    echo "multimon-ng is not installed (apt-get install multimon-ng)" >&2
    exit 1
fi

cmake --build "$build" -j2 --target dtmf_compare dtmf_decode >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/dtmf_compare" "$work" "$multimon"
echo
"$build/bench/dtmf_decode" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true 2>/dev/null |
    grep -E median
