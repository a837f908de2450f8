# Sourced by the benches that run the app on a desktop of its own: makes "$work"
# and starts in it a private X server (Xvfb, with openbox when installed), a
# session bus and PulseAudio with a null sink and source when installed,
# adding their process ids to "pids". Sets "display", "bus", "pulse" (the
# addresses the app is given; unreachable ones for what is missing) and
# "desktop" (what was started, for the report).
#
# At exit it ends the processes in "pids" and the app in "app_pid", when a
# bench set it, and removes "$work".

work=$(mktemp -d)
pids=()
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# A display number of Xvfb's own choosing, so nothing else on the machine is touched.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
display=":$(head -n1 "$work/display")"

mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
desktop=()
if command -v openbox >/dev/null; then
  DISPLAY=$display HOME="$work/home" openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  desktop+=(openbox)
fi
bus="unix:path=$work/no-bus"
if command -v dbus-daemon >/dev/null; then
  dbus-daemon --session --nofork --address="unix:path=$work/bus" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -S "$work/bus" ] && break; sleep 0.05; done
  bus="unix:path=$work/bus"
  desktop+=("session bus")
fi
pulse="unix:/nonexistent/quelby-no-server"
if command -v pulseaudio >/dev/null; then
  HOME="$work/home" XDG_RUNTIME_DIR="$work/run" DBUS_SESSION_BUS_ADDRESS="$bus" pulseaudio --daemonize=no -n \
    --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    --load="module-native-protocol-unix socket=$work/run/pulse-native auth-anonymous=1" \
    --load="module-null-sink sink_name=speakers" --load="module-null-source source_name=microphone" \
    >"$work/pulse.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -S "$work/run/pulse-native" ] && break; sleep 0.05; done
  pulse="unix:$work/run/pulse-native"
  desktop+=(PulseAudio)
fi
