# A PulseAudio server of our own for the benchmarks and soaks: a null sink
# that plays into nothing at a real device's pace, reached through a socket
# in DIR. Sourced; needs bash.
#   start_pulse DIR LOG   starts it (its log in LOG), sets pulse_pid and
#                         pulse_socket; returns 1 when there is no
#                         pulseaudio or it did not come up in 5 s
start_pulse() {
    local dir=$1 log=$2 i
    command -v pulseaudio > /dev/null || return 1
    mkdir -p "$dir"
    env HOME="$dir" PULSE_RUNTIME_PATH="$dir" PULSE_STATE_PATH="$dir" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
        --load="module-null-sink sink_name=null" \
        --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" 2> "$log" &
    pulse_pid=$!
    pulse_socket=$dir/native
    for i in $(seq 1 50); do [ -S "$pulse_socket" ] && return 0; sleep 0.1; done
    return 1
}
