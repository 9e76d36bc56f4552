# Sourced by the measurement scripts.
# tone_wav FILE [SECONDS [HZ [AMPLITUDE]]]: a 48 kHz mono 16-bit sine tone,
# 1 s of 1000 Hz at half scale by default.
tone_wav() {
    LC_ALL=C gawk -v secs="${2:-1}" -v hz="${3:-1000}" -v amp="${4:-0.5}" '
        function le(v, n, i) {
            for (i = 0; i < n; i++) { printf "%c", v % 256; v = int(v / 256) } }
        BEGIN { rate = 48000; n = int(rate * secs)
            printf "RIFF"; le(36 + 2 * n, 4); printf "WAVEfmt "; le(16, 4); le(1, 2); le(1, 2)
            le(rate, 4); le(2 * rate, 4); le(2, 2); le(16, 2); printf "data"; le(2 * n, 4)
            for (i = 0; i < n; i++) {
                v = int(32768 * amp * sin(2 * 3.141592653589793 * hz * i / rate))
                le(v < 0 ? v + 65536 : v, 2) } }' >"$1"
}
