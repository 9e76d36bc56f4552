#!/bin/bash
# Figures for the receive side, measured on the real program and the
# benchmarks:
#   CPU of the window-less beacon and of the window (under the rig's Xvfb,
#   with the spectrum and the waterfall shown) while listening, decoding
#   DTMF and recording at 22050 Hz mono, over 60 s, from /proc/PID/stat;
#   the capture chain, the append, the spectrum step and its drawing, and
#   the DTMF decoder (Google Benchmark);
#   the event loop's longest gaps (max and p99) with the station listening,
#   recording and sending, before, during and after 10 s of the sound server
#   frozen (SIGSTOP), from bench/server_freeze;
#   with --long, ten minutes of recording at 96 kHz stereo from the null
#   sink, without and with a 500 ms stall of the event loop every minute.
# Usage: scripts/measure-receive.sh [BUILD_DIR] [--long]
# (needs the test rig's env sourced, or starts its own)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
long=0
for a in "$@"; do
    case $a in
    --long) long=1 ;;
    *) build=$a ;;
    esac
done
exe=$build/src/ondrix

# shellcheck source=scripts/rigenv.sh
. "$root/scripts/rigenv.sh"
work=$(mktemp -d)
cleanup() {
    [ -n "${player:-}" ] && kill "$player" 2>/dev/null || true
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null || true
    [ $own_rig = 1 ] && "$root/scripts/rig.sh" stop >/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export ONDRIX_SERIAL_PORTS=""

# shellcheck source=scripts/wavtone.sh
. "$root/scripts/wavtone.sh"
cpu_ticks() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'; }
hz=$(getconf CLK_TCK)
tone_wav "$work/balise.wav" 1
# What another station sends, for longer than the measurement.
tone_wav "$work/correspondant.wav" 80 700 0.25

for mode in headless window; do
    rm -f "$work"/Enr*.wav
    # A file cycle sending once at start (period 1800 s), recording between
    # sendings, the squelch at -40 dB.
    cat >"$work/parametres.ini" <<INI
[Params]
Param0=$work/balise.wav
Param11=1800
Param25=1
Param28=1800
Param34=VOX ON
Param35=REC ON
Param36=-40
Param45=1
INI
    if [ $mode = headless ]; then
        "$exe" --headless --dir "$work" >"$work/out.txt" 2>&1 &
    else
        "$exe" --dir "$work" >"$work/out.txt" 2>&1 &
    fi
    pid=$!
    sleep 6
    paplay "$work/correspondant.wav" &
    player=$!
    sleep 5
    c0=$(cpu_ticks "$pid")
    s0=$(date +%s%N)
    sleep 60
    c1=$(cpu_ticks "$pid")
    s1=$(date +%s%N)
    size=$(stat -c %s "$work"/Enr001.wav 2>/dev/null || echo 0)
    cpu=$(gawk -v c="$((c1 - c0))" -v hz="$hz" -v ns="$((s1 - s0))" \
        'BEGIN { printf "%.2f", 100 * c / hz / (ns / 1e9) }')
    echo "$mode, listening, decoding and recording at 22050 Hz mono: CPU over 60 s $cpu % of one core" \
        "($((c1 - c0)) ticks of 1/$hz s); Enr001.wav $((size / 1024)) kB"
    kill "$player" 2>/dev/null || true
    wait "$player" 2>/dev/null || true
    player=
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
done

"$build/bench/capture_chain" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true |
    grep -E 'median'
"$build/bench/wav_append" | grep WavAppend
for b in spectrum_step spectrum_draw dtmf_decode; do
    "$build/bench/$b" --benchmark_repetitions=9 --benchmark_report_aggregates_only=true |
        grep -E 'median'
done

# Exits 2 when a gap passed 50 ms: the figures are printed all the same.
"$build/bench/server_freeze" 10 | grep -E '^(server_freeze:|phase |before |frozen |after )' || true

if [ $long = 1 ]; then
    "$build/bench/capture_run" --seconds 600 | grep -E '^(capture_run|frames|overruns)'
    "$build/bench/capture_run" --seconds 600 --stall | grep -E '^(capture_run|frames|overruns)'
fi
