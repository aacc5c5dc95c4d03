#!/usr/bin/env bash
# Runs a command on an X display: the current one when there is one, or a
# private Xvfb with openbox (for maximise and stay-on-top) when there is
# none or when --private is given. Every tool that needs a display starts it
# here.
#   tools/with-display.sh [--private] [--screen WxHxD] COMMAND [ARG...]
# A private server takes a display number the server itself finds free, so
# any number of them may start side by side (the window tests do, one each).
set -euo pipefail

prywatny=0
ekran=1920x1080x24
while [ $# -gt 0 ]; do
  case "$1" in
    --private) prywatny=1; shift ;;
    --screen) ekran="$2"; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: with-display.sh [--private] [--screen WxHxD] COMMAND..." >&2; exit 2; }

if [ "$prywatny" -eq 0 ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi

katalog=$(mktemp -d)
wm=""
xvfb=""
sprzatnij() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null || true
  rm -rf "$katalog"
}
trap sprzatnij EXIT
trap 'exit 130' INT TERM

# -displayfd: the server picks a free number and writes it once it listens.
mkfifo "$katalog/numer"
Xvfb -displayfd 3 -screen 0 "$ekran" -nolisten tcp 3>"$katalog/numer" >/dev/null 2>&1 &
xvfb=$!
numer=""
if ! read -r -t 30 numer <"$katalog/numer" || [ -z "$numer" ]; then
  echo "with-display.sh: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$numer"
unset XAUTHORITY
openbox >/dev/null 2>&1 &
wm=$!
# openbox is up once it has claimed the window manager selection.
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
status=0
"$@" || status=$?
exit "$status"
