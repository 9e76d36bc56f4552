# Sourced by the measurement scripts (with $root set): uses the test rig
# whose env is already sourced, or starts a private one (own_rig=1, to be
# stopped with "$root/scripts/rig.sh" stop).
own_rig=0
if [ -z "${DISPLAY:-}" ] || [ -z "${PULSE_SERVER:-}" ]; then
    export RIG_DIR=${RIG_DIR:-$(mktemp -d /tmp/ondrix-rig.XXXXXX)}
    envfile=$("$root/scripts/rig.sh" start | tail -n 1)
    # shellcheck disable=SC1090
    . "$envfile"
    own_rig=1
fi
