#!/usr/bin/env bash
# with-display.sh CMD...: runs CMD on $DISPLAY when there is one, else on a
# private Xvfb screen that ends with the command.
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then exec "$@"; fi
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$@"
