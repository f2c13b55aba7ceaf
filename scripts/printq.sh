#!/usr/bin/env bash
# A private print queue for the tests: a cupsd of our own on a Unix socket in
# DIR, with raw queues "MolvTest" (the default) and "MolvTest2" whose backend writes each job to the file
# DIR/out/job-N.prn (N the job number) and the copies it asks for to job-N.copies.
#   printq.sh start DIR     starts it (waits, bounded, until it answers)
#   printq.sh stop DIR      stops it and removes its state, keeping DIR/out
# Wine's spooler finds the queue through CUPS_SERVER=DIR/cups.sock.
set -uo pipefail
cmd="${1:-}"; dir="${2:-}"
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
case "$dir" in /*) ;; *) echo "$0: DIR must be absolute" >&2; exit 2;; esac
sock="$dir/cups.sock"

stop() {
  if [ -f "$dir/cupsd.pid" ]; then
    pid=$(cat "$dir/cupsd.pid")
    kill "$pid" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
    rm -f "$dir/cupsd.pid"
  fi
  rm -rf "$dir/bin" "$dir/etc" "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$sock"
}

case "$cmd" in
start)
  command -v cupsd >/dev/null && command -v lpadmin >/dev/null \
    || { echo "$0: cupsd and lpadmin are missing (scripts/deps.sh installs them)" >&2; exit 1; }
  stop
  mkdir -p "$dir/etc/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state/certs" "$dir/log" "$dir/out"
  # the scheduler writes the device file as its unprivileged user
  chmod 1777 "$dir/out" "$dir/spool/tmp"
  rm -f "$dir/out/"job-*
  # our own server programs: the system's helpers and one backend that keeps each job
  mkdir -p "$dir/bin/backend"
  for d in daemon notifier filter; do [ -d "/usr/lib/cups/$d" ] && ln -sfn "/usr/lib/cups/$d" "$dir/bin/$d"; done
  cat > "$dir/bin/backend/molvfile" <<'BACKEND'
#!/bin/sh
# molvfile:DIR - each job's data into DIR/job-N.prn
if [ $# -eq 0 ]; then echo 'direct molvfile "Unknown" "Molv test file"'; exit 0; fi
umask 022
out="${DEVICE_URI#molvfile:}"
tmp="$out/.job-$1.tmp"
# the copies the job asks of the printer, beside it
printf '%s\n' "$4" > "$out/job-$1.copies"
if [ $# -ge 6 ]; then cat "$6"; else cat; fi > "$tmp" && mv "$tmp" "$out/job-$1.prn"
BACKEND
  chmod 755 "$dir/bin/backend/molvfile"
  if [ "$(id -u)" -eq 0 ]; then
    user=lp; id lp >/dev/null 2>&1 || user=nobody
    group=lp; getent group lp >/dev/null 2>&1 || group=nogroup
    sysgroup=root
  else
    # not root: the scheduler and its programs run as the caller
    user=$(id -un); group=$(id -gn); sysgroup=$group
  fi
  cat > "$dir/etc/cupsd.conf" <<CONF
Listen $sock
LogLevel warn
MaxLogSize 0
WebInterface No
Browsing No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat > "$dir/etc/cups-files.conf" <<CONF
ServerBin $dir/bin
User $user
Group $group
SystemGroup $sysgroup
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
CONF
  # in the foreground of its own process, so its id is ours to stop
  setsid cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" >"$dir/cupsd.out" 2>&1 </dev/null &
  echo $! > "$dir/cupsd.pid"
  for _ in $(seq 100); do [ -S "$sock" ] && lpstat -h "$sock" -r >/dev/null 2>&1 && break; sleep 0.1; done
  [ -S "$sock" ] || { echo "$0: cupsd did not answer:" >&2; cat "$dir/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null; stop; exit 1; }
  lpadmin -h "$sock" -p MolvTest -E -v "molvfile:$dir/out" -m raw >"$dir/lpadmin.out" 2>&1 \
    || { echo "$0: lpadmin failed:" >&2; cat "$dir/lpadmin.out" >&2; stop; exit 1; }
  # a second printer to change to
  lpadmin -h "$sock" -p MolvTest2 -E -v "molvfile:$dir/out" -m raw >>"$dir/lpadmin.out" 2>&1 \
    || { echo "$0: lpadmin failed:" >&2; cat "$dir/lpadmin.out" >&2; stop; exit 1; }
  lpadmin -h "$sock" -d MolvTest >/dev/null 2>&1
  echo "print queue MolvTest on $sock"
  ;;
stop) stop ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
