# shellcheck shell=bash
# A private X display for driving the real program: Xvfb on a free display with its own
# cookie, openbox as window manager, and helpers that wait for windows with a bound.
# Sourced by tests/e2e/run-e2e.sh and scripts/screenshot.sh; the caller sets XS_TIMEOUT
# (seconds per wait) and calls xs_start, and xs_stop from its EXIT trap.

XS_TIMEOUT=${XS_TIMEOUT:-30}
XS_DIR=""
XS_XVFB_PID=""
XS_WM_PID=""
XS_APP_PID=""
XS_FOUND=""

xs_log() {
    printf '[%s] %s\n' "$(date +%H:%M:%S)" "$*"
}

# Called on every failure; the caller may define xs_on_failure to leave evidence behind.
xs_fail() {
    echo "FAIL: $*" >&2
    if declare -F xs_on_failure >/dev/null; then
        xs_on_failure || true
    fi
    exit 1
}

# True while the process runs; a zombie counts as ended.
xs_alive() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "${state:0:1}" != Z ]
}

# xs_start SIZE: Xvfb of SIZE (e.g. 1280x800) and openbox, in a new temporary folder XS_DIR.
xs_start() {
    local size=$1 cookie end display
    XS_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tabledoc-x.XXXXXX")
    mkdir -p "$XS_DIR/logs" "$XS_DIR/home" "$XS_DIR/runtime"
    chmod 700 "$XS_DIR/runtime"

    # The server takes every cookie in its file whatever display it names, so the cookie can
    # be written before the display number is known.
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    export XAUTHORITY="$XS_DIR/Xauthority"
    : >"$XAUTHORITY"
    xauth -q -f "$XAUTHORITY" add :0 . "$cookie"

    # -noreset: otherwise the server resets when its last client leaves, as the probe below
    # does, and refuses the next client for that moment.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset -auth "$XAUTHORITY" \
        3>"$XS_DIR/display" >"$XS_DIR/logs/xvfb.log" 2>&1 &
    XS_XVFB_PID=$!
    end=$((SECONDS + XS_TIMEOUT))
    until display=$(tr -dc '0-9' <"$XS_DIR/display") && [ -n "$display" ]; do
        xs_alive "$XS_XVFB_PID" || { cat "$XS_DIR/logs/xvfb.log" >&2; xs_fail "Xvfb did not start"; }
        [ $SECONDS -lt $end ] || xs_fail "timed out waiting for Xvfb to report its display"
        sleep 0.1
    done
    export DISPLAY=":$display"
    xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
    # A client must be able to connect before the window manager is started on the display.
    end=$((SECONDS + XS_TIMEOUT))
    until xdpyinfo >/dev/null 2>&1; do
        xs_alive "$XS_XVFB_PID" || { cat "$XS_DIR/logs/xvfb.log" >&2; xs_fail "Xvfb died"; }
        [ $SECONDS -lt $end ] || {
            cat "$XS_DIR/logs/xvfb.log" >&2
            xs_fail "timed out waiting for $DISPLAY to take connections"
        }
        sleep 0.1
    done

    # Nothing of the user's own desktop may leak in: settings, theme, message bus.
    export HOME="$XS_DIR/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
    export XDG_CACHE_HOME="$HOME/.cache" XDG_RUNTIME_DIR="$XS_DIR/runtime"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$XS_DIR/no-bus"
    unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION
    unset QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_FONT_DPI
    export QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME=generic LANG=C.UTF-8 LC_ALL=C.UTF-8

    openbox >"$XS_DIR/logs/openbox.log" 2>&1 &
    XS_WM_PID=$!
    end=$((SECONDS + XS_TIMEOUT))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        xs_alive "$XS_WM_PID" || { cat "$XS_DIR/logs/openbox.log" >&2; xs_fail "openbox did not start"; }
        [ $SECONDS -lt $end ] || xs_fail "timed out waiting for openbox to manage the screen"
        sleep 0.1
    done
}

# Ends what xs_start and xs_start_app started, newest first, and removes XS_DIR.
xs_stop() {
    local pid
    for pid in "$XS_APP_PID" "$XS_WM_PID" "$XS_XVFB_PID"; do
        if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then
            wait "$pid" 2>/dev/null || true
        fi
    done
    XS_APP_PID="" XS_WM_PID="" XS_XVFB_PID=""
    if [ -n "$XS_DIR" ]; then
        rm -rf "$XS_DIR"
    fi
}

# xs_start_app PROGRAM FOLDER [ARGUMENT...]: starts PROGRAM with FOLDER as its current
# directory and the arguments given.
xs_start_app() {
    (cd "$2" && exec "$1" "${@:3}") >"$XS_DIR/logs/app.log" 2>&1 &
    XS_APP_PID=$!
}

# xs_wait_window REGEX WHAT [SECONDS]: waits for a visible window of the program whose title
# matches REGEX; its id goes to XS_FOUND.
xs_wait_window() {
    local regex=$1 what=$2 limit=${3:-$XS_TIMEOUT} end
    end=$((SECONDS + limit))
    while :; do
        XS_FOUND=$(xdotool search --all --onlyvisible --pid "$XS_APP_PID" --name "$regex" 2>/dev/null |
            head -n 1) || true
        [ -z "$XS_FOUND" ] || return 0
        xs_alive "$XS_APP_PID" || xs_fail "the program ended while waiting for $what"
        [ $SECONDS -lt $end ] || xs_fail "timed out after ${limit} s waiting for $what"
        sleep 0.2
    done
}

# xs_wait_gone ID WHAT: waits until window ID is no longer shown.
xs_wait_gone() {
    local id=$1 what=$2 end
    end=$((SECONDS + XS_TIMEOUT))
    while xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; do
        [ $SECONDS -lt $end ] || xs_fail "timed out after ${XS_TIMEOUT} s waiting for $what to close"
        sleep 0.2
    done
}

# xs_visible_titles: the titles of the program's visible windows, one a line.
xs_visible_titles() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$XS_APP_PID" --name '' 2>/dev/null); do
        xdotool getwindowname "$id" 2>/dev/null || true
    done
}

# xs_activate ID: gives window ID the keyboard.
xs_activate() {
    timeout "$XS_TIMEOUT" xdotool windowactivate --sync "$1" >/dev/null 2>&1 ||
        xs_fail "window $1 ($(xdotool getwindowname "$1" 2>/dev/null)) could not be activated"
}

# xs_type_into ID TEXT: replaces the text of the focused line of window ID by TEXT, then Return.
xs_type_into() {
    xs_activate "$1"
    xdotool key ctrl+a
    xdotool type --delay 20 -- "$2"
    xdotool key Return
}

# xs_key ID KEY...: activates window ID and presses the keys.
xs_key() {
    local id=$1
    shift
    xs_activate "$id"
    xdotool key "$@"
}
