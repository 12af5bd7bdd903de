#!/bin/sh
# Takes the screenshots of this folder under Xvfb, driving the demo as a user
# would: the version 7 window refusing 31/02/2026, the preview after Ctrl+End,
# and the preview's save dialog. Besides what ./run installs it needs xdotool,
# x11-apps (xwd) and imagemagick (convert), installed here when missing (as
# root). Usage: docs/screenshots/take.sh
set -eu
for p in xdotool x11-apps imagemagick; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' && continue
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$p" >/dev/null
done
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
SCREEN=${R08_SCREENSHOT_DISPLAY:-:77}

Xvfb "$SCREEN" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY="$SCREEN"
host=
cleanup() {
  [ -n "$host" ] && kill "$host" 2>/dev/null
  kill "$xvfb" 2>/dev/null
}
trap cleanup EXIT
sleep 1

"$ROOT/run" demo >/dev/null 2>&1 &
host=$!

# Shoots a window by its id (no window manager: no frame). Message boxes are
# shot apart and laid over their window where they stand on the screen.
shoot() {
  out=$1 window=$2
  xwd -id "$window" -silent | convert xwd:- "$HERE/$out"
}
shoot_with_box() {
  out=$1 window=$2 box=$3
  eval "$(xdotool getwindowgeometry --shell "$window")"
  wx=$X wy=$Y
  eval "$(xdotool getwindowgeometry --shell "$box")"
  xwd -id "$box" -silent | convert xwd:- /tmp/r08-box.png
  xwd -id "$window" -silent | convert xwd:- /tmp/r08-box.png \
    -geometry "+$((X - wx))+$((Y - wy))" -composite "$HERE/$out"
  rm -f /tmp/r08-box.png
}
# The newest visible window whose title is the text.
window_named() {
  xdotool search --sync --onlyvisible --name "$1" | tail -n 1
}

report=$(window_named '^R08 - Mapeamento')
sleep 2
xdotool windowfocus --sync "$report"
# The line selector has the focus; Tab goes to the date, whose text is then selected.
xdotool key --delay 80 Tab
xdotool type --delay 80 '31/02/2026'
xdotool key Tab
sleep 1
# The message box carries the window's title: the newest such window that is not the window itself.
box=$(xdotool search --onlyvisible --name '^R08 - Mapeamento' | grep -vx "$report" | tail -n 1)
shoot_with_box date-refused.png "$report" "$box"
xdotool key Return
sleep 0.5

xdotool windowfocus --sync "$report"
xdotool key ctrl+a
xdotool type --delay 80 '14/12/2026'
xdotool key alt+v
preview=$(window_named '^Visualização$')
sleep 4
xdotool windowfocus --sync "$preview"
eval "$(xdotool getwindowgeometry --shell "$preview")"
xdotool mousemove $((X + WIDTH * 2 / 3)) $((Y + HEIGHT / 2)) click 1
xdotool key ctrl+End
sleep 1
shoot preview-ctrl-end.png "$preview"

xdotool key ctrl+s
dialog=$(window_named '^Salvar como$')
sleep 1
shoot save-dialog.png "$dialog"
xdotool key Escape
