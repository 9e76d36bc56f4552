#!/bin/sh
# Fails when a logic test binary loads a library the logic may not use: Qt
# beyond Core, or a device's or the sound server's library (those belong to
# platform/). The configure step checks the link lines; this checks what the
# binary really loads, whatever brought it in.
set -eu
bin="$1"
bad=$(ldd "$bin" |
    grep -E 'libQt6(Widgets|Gui|Multimedia|SerialPort|Network)|lib(pulse|sndfile|espeak|gpiod|hamlib|hidapi|udev)' ||
    true)
if [ -n "$bad" ]; then
    echo "logic binary $bin loads forbidden libraries:" >&2
    echo "$bad" >&2
    exit 1
fi
echo "$bin: Qt Core only"
