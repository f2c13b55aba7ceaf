#!/usr/bin/env bash
# A private sound server for the tests of the real audio path: a PulseAudio
# daemon of our own on a Unix socket in DIR with two null sinks, "nul" (the
# default sink: what programs play) and "feed" (whose monitor is the default
# source: what programs record). Around it:
#   - parec records nul's monitor into DIR/monitor.raw (16-bit, 44100 Hz, mono)
#   - pacat plays a known signal into feed without end: DIR/feed.raw is one
#     period of it (16-bit, 44100 Hz, mono)
#   - the Wine prefix in use gets the pulse sound driver; the other test
#     programs reach no server (wine-run.sh points them at none)
#   soundsrv.sh start DIR     starts it (waits, bounded, until it answers)
#   soundsrv.sh stop DIR      stops what it started and removes its state
# Programs find it through PULSE_SERVER=unix:DIR/sock.
set -uo pipefail
cmd="${1:-}"; dir="${2:-}"
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
case "$dir" in /*) ;; *) echo "$0: DIR must be absolute" >&2; exit 2;; esac
export PULSE_RUNTIME_PATH="$dir/run" XDG_RUNTIME_DIR="$dir/run" PULSE_SERVER="unix:$dir/sock"
# no client of ours starts a server of its own
export PULSE_CLIENTCONFIG="$dir/client.conf"

killpid() {
  local f="$1" pid
  [ -f "$f" ] || return 0
  pid=$(cat "$f")
  kill "$pid" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null
  rm -f "$f"
}

stop() {
  killpid "$dir/parec.pid"
  killpid "$dir/keep.pid"
  [ -f "$dir/pacat.pid" ] && pkill -P "$(cat "$dir/pacat.pid")" 2>/dev/null
  killpid "$dir/pacat.pid"
  killpid "$dir/run/pid"
  rm -rf "$dir/run" "$dir/sock"
}

case "$cmd" in
start)
  for p in pulseaudio parec pacat pactl; do
    command -v "$p" >/dev/null || { echo "$0: $p is missing (scripts/deps.sh installs it)" >&2; exit 1; }
  done
  stop
  mkdir -p "$dir/run" && chmod 700 "$dir/run"
  echo "autospawn = no" > "$dir/client.conf"
  # nul never rewinds: a stream that joins it or refills it after running dry
  # would make it render again what its monitor has already passed on, and
  # the recording would lose or repeat a stretch
  pulseaudio -n --daemonize=yes --exit-idle-time=-1 --use-pid-file=yes --log-target=file:"$dir/pulse.log" \
    -L "module-null-sink sink_name=nul rate=44100 norewinds=1" -L "module-null-sink sink_name=feed rate=44100" \
    -L "module-native-protocol-unix socket=$dir/sock auth-anonymous=1" </dev/null >/dev/null 2>&1
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl info >/dev/null 2>&1 || { echo "$0: the sound server did not answer" >&2; stop; exit 1; }
  pactl set-default-sink nul && pactl set-default-source feed.monitor ||
    { echo "$0: cannot set the default devices" >&2; stop; exit 1; }
  # one period (4410 samples) of a known signal: a 16-bit LCG's values, quieter
  python3 - "$dir/feed.raw" <<'PY'
import struct, sys
x = 12345
out = []
for i in range(4410):
    x = (x * 1103515245 + 12345) & 0x7FFFFFFF
    out.append(((x >> 16) & 0x7FFF) - 16384)
open(sys.argv[1], "wb").write(struct.pack("<%dh" % len(out), *out))
PY
  rm -f "$dir/monitor.raw"
  # (none of them keeps the caller's output open: CTest waits for it)
  parec -d nul.monitor --format=s16le --rate=44100 --channels=1 --latency-msec=20 \
    </dev/null >"$dir/monitor.raw" 2>/dev/null &
  echo $! > "$dir/parec.pid"
  # a silent stream keeps the sink's latency short, so that it takes what it
  # plays in small steps and never more than a short stream holds at once
  pacat --playback -d nul --format=s16le --rate=44100 --channels=1 --latency-msec=10 \
    </dev/zero >/dev/null 2>&1 &
  echo $! > "$dir/keep.pid"
  # the feeder writes the period again and again; it ends with pacat (a broken pipe)
  cat > "$dir/feed.sh" <<FEED
#!/usr/bin/env bash
python3 -c 'import sys
d = open(sys.argv[1], "rb").read()
while True: sys.stdout.buffer.write(d)' "$dir/feed.raw" |
  pacat --playback -d feed --format=s16le --rate=44100 --channels=1 --latency-msec=1000
FEED
  bash "$dir/feed.sh" </dev/null >/dev/null 2>&1 &
  echo $! > "$dir/pacat.pid"
  # the prefix's sound driver: pulse (the other programs get no server)
  timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f </dev/null >/dev/null 2>&1 ||
    { echo "$0: cannot set the prefix's sound driver" >&2; stop; exit 1; }
  ;;
stop)
  stop
  timeout 60 wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d "" /f </dev/null >/dev/null 2>&1
  exit 0
  ;;
*)
  echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
