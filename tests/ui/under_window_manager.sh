#!/usr/bin/env bash
# Runs a command on a virtual X display of the given size with a real window manager: windows get
# the frame and placement a desktop gives them, which Qt's offscreen platform leaves out.
#   under_window_manager.sh WIDTHxHEIGHT[,SIDE=PIXELS...] COMMAND [ARGS...]
# Each SIDE=PIXELS (SIDE one of top, bottom, left, right) keeps that much of the screen's edge
# for a panel, as a desktop's panel does: the window manager leaves it out of the available area.
# Xvfb takes a free display number itself; openbox tells when it has taken the display. Both are
# ended when the command ends, however it ends; nothing waits longer than the bounds below.
set -u
if [ $# -lt 2 ]; then
  echo "usage: $0 WIDTHxHEIGHT COMMAND [ARGS...]" >&2
  exit 2
fi
size=${1%%,*}
panels=""
[ "$1" != "$size" ] && panels=${1#*,}
shift
for tool in Xvfb openbox timeout; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/deps.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
finish() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT TERM

# -displayfd: the server picks a display nobody uses and writes its number once it takes clients.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

# The panels as openbox margins, in its own configuration otherwise as installed.
if [ -n "$panels" ]; then
  mkdir -p "$work/openbox"
  rc=/etc/xdg/openbox/rc.xml
  if [ -r "$rc" ]; then cp "$rc" "$work/openbox/rc.xml"; else
    printf '<openbox_config xmlns="http://openbox.org/3.4/rc">\n<margins>\n<top>0</top>\n<bottom>0</bottom>\n<left>0</left>\n<right>0</right>\n</margins>\n</openbox_config>\n' >"$work/openbox/rc.xml"
  fi
  IFS=, read -r -a sides <<<"$panels"
  for side in "${sides[@]}"; do
    name=${side%%=*}
    pixels=${side#*=}
    case "$name" in top | bottom | left | right) ;; *) echo "unknown panel side: $name" >&2; exit 2 ;; esac
    sed -i "/<margins>/,/<\/margins>/s|<$name>[0-9]*</$name>|<$name>$pixels</$name>|" "$work/openbox/rc.xml"
  done
fi

# openbox runs its start-up command once it manages the screen; its own configuration only (no
# session, no autostart of a desktop).
HOME="$work" XDG_CONFIG_HOME="$work" openbox --sm-disable --startup "touch $work/managed" >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
  [ -e "$work/managed" ] && break
  kill -0 "$wm_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -e "$work/managed" ]; then
  echo "openbox did not take the display:" >&2
  cat "$work/openbox.log" >&2
  exit 1
fi

QT_QPA_PLATFORM=xcb timeout --kill-after=10 600 "$@"
