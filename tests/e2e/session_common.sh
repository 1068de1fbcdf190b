# Sourced after e2e_common.sh by the scripts that run the program under a real desktop compositor (KWin,
# GNOME Shell): the tray watcher's items, the main window's cells, and the driver started in the session.
# The script defines click X Y (its compositor's way to click) and may set driver_env (more VAR=value
# words for the driver's environment).

watcher_property() {
    gdbus call --session -d org.kde.StatusNotifierWatcher -o /StatusNotifierWatcher \
        -m org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierWatcher "$1"
}

# Waits until the watcher lists an item; its bus name in $service, its object in $path.
registered_item() {
    local item=
    for _ in $(seq 50); do
        item=$(watcher_property RegisteredStatusNotifierItems | grep -o "'[^']*'" | head -n 1 | tr -d "'" || true)
        [ -n "$item" ] && break
        sleep 0.1
    done
    [ -n "$item" ] || return 1
    # Plasma's watcher lists "name/path" (or the name alone), GNOME's extension "name@/path".
    case $item in
    *@/*) service=${item%%@*} path=${item#*@} ;;
    */*) service=${item%%/*} path=/${item#*/} ;;
    *) service=$item path=/StatusNotifierItem ;;
    esac
}

# Checks the menu the item $service $path exports: the tray menu's Show Window, Application profiles… and
# Exit Driver.
exports_tray_menu() {
    local menu layout label
    menu=$(gdbus call --session -d "$service" -o "$path" -m org.freedesktop.DBus.Properties.Get \
        org.kde.StatusNotifierItem Menu | grep -o "'/[^']*'" | tr -d "'")
    [ -n "$menu" ] && [ "$menu" != /NO_DBUSMENU ] || fail "the tray item exports no menu (Menu = ${menu:-none})"
    layout=$(gdbus call --session -d "$service" -o "$menu" -m com.canonical.dbusmenu.GetLayout -- 0 -1 '[]')
    for label in 'Show Window' 'Application profiles…' 'Exit Driver'; do
        grep -q "'label': <'&\?$label'>" <<<"$layout" || fail "the exported menu lacks $label: $layout"
    done
}

# Where window $1 lies on the screen: sets X Y WIDTH HEIGHT. From xwininfo's absolute corner: `xdotool
# getwindowgeometry` takes the window's offset in its parent off its place, which for a window that mutter
# leaves without a frame (a child of the root) gives a place it is not at.
window_place() {
    local info
    info=$(xwininfo -id "$1")
    X=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    Y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    WIDTH=$(sed -n 's/^ *Width: *//p' <<<"$info")
    HEIGHT=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

# Starts the driver in the Wayland session; its pid in $driver, its window in $main_window and the
# window's place in $wx $wy $ww $wh.
start_driver() {
    env XDG_SESSION_TYPE=wayland ${driver_env:-} "$work/ZEB_GMouse" --virtual-mouse-log "$work/reports.log" \
        2>"$work/driver.err" &
    pids+=($!)
    driver=$!
    main_window=$(wait_for_window '^KT7 GAMING MOUSE$' | head -n 1) || fail "the window is not an X client of XWayland"
    wait_for_profile_sent || fail "the profile did not reach the mouse"
    # Without /dev/uinput the user is told once that keys reach only X applications: close the message.
    if [ ! -w /dev/uinput ]; then
        box=$(wait_for_window '^ZEB_GMouse$' | head -n 1) || fail "no message about uinput"
        # The message has the focus, as a new window does; no activation request: with it GNOME Shell shows
        # a "is ready" banner over the main window's top (where × is) for several seconds.
        for _ in $(seq 50); do [ "$(xdotool getwindowfocus 2>/dev/null)" = "$box" ] && break; sleep 0.1; done
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$box" ] || fail "the uinput message did not get the focus"
        xdotool key Return
        for _ in $(seq 50); do xdotool search --onlyvisible --name '^ZEB_GMouse$' >/dev/null 2>&1 || break; sleep 0.1; done
        if xdotool search --onlyvisible --name '^ZEB_GMouse$' >/dev/null 2>&1; then
            fail "Return did not close the uinput message"
        fi
    fi
    window_place "$main_window"
    wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
}

# Main cell $1 of the English layout: "left top width height".
cell() {
    iconv -f UTF-16LE -t UTF-8 "$work/skins/INI_EN/skin_main_en.ini" | tr -d '\r' |
        awk -F'[=,]' -v n="$1" '$1 == n && NF >= 6 { print $3, $4, $5, $6; exit }'
}
click_cell() {
    local l t w h
    read -r l t w h < <(cell "$1")
    click $(( wx + l + w / 2 )) $(( wy + t + h / 2 ))
}

# Clicks the function cell of button 2 and checks that the pop-up opens at the bottom-left corner of the
# cell; a click on its row 4 (a function the mouse performs itself) chooses it and closes the pop-up.
opens_popup_where_asked() {
    local l t w h popup row_height
    read -r l t w h < <(cell 26)
    click_cell 26
    popup=$(wait_for_window '^MainMenuDlg$' | head -n 1) || fail "no function pop-up"
    window_place "$popup"
    [ "$X,$Y" = "$(( wx + l )),$(( wy + t + h ))" ] || fail "pop-up at $X,$Y, asked for $(( wx + l )),$(( wy + t + h ))"
    row_height=$(( (HEIGHT - 1) / 10 ))
    click $(( X + WIDTH / 2 )) $(( Y + 3 * row_height + row_height / 2 ))
    for _ in $(seq 30); do xdotool search --onlyvisible --name '^MainMenuDlg$' >/dev/null 2>&1 || break; sleep 0.1; done
    if xdotool search --onlyvisible --name '^MainMenuDlg$' >/dev/null 2>&1; then
        fail "a click on a row of the pop-up did not close it"
    fi
}

# × puts the icon into the watcher and hides the window; the item's activation brings the window back.
hides_into_tray_and_back() {
    click_cell 13
    registered_item || fail "× registered no item with the session's watcher"
    for _ in $(seq 30); do xdotool search --onlyvisible --name '^KT7 GAMING MOUSE$' >/dev/null 2>&1 || break; sleep 0.1; done
    if xdotool search --onlyvisible --name '^KT7 GAMING MOUSE$' >/dev/null 2>&1; then
        fail "the window stayed shown after ×"
    fi
    gdbus call --session -d "$service" -o "$path" -m org.kde.StatusNotifierItem.Activate 0 0 >/dev/null
    wait_for_window '^KT7 GAMING MOUSE$' >/dev/null || fail "activating the tray item did not bring the window back"
}

# SIGTERM to the compositor PID (a logout, named NAME in messages): the driver ends within ten seconds and
# its last report to the mouse is the goodbye, 07 20.
compositor_end_gives_goodbye() {
    local compositor=$1 name=$2
    echo "--- SIGTERM to $name (a logout): the driver ends with it and says goodbye to the mouse"
    kill -TERM "$compositor"
    for _ in $(seq 100); do kill -0 "$driver" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$driver" 2>/dev/null && fail "the driver outlived $name by ten seconds"
    tail -n 1 "$work/reports.log" | grep -q '^07 20 ' ||
        fail "last report after $name ended: $(tail -n 1 "$work/reports.log")"
}

# Profiles that follow the application, for the X clients of the compositor's XWayland. Before the driver
# starts: a rule in app-profiles.ini beside config.ini, as the dialog and zeb-gmouse-ctl write it, for the
# window class of an xmessage started with -name zebfocusgame: profile 3.
write_x_client_rule() {
    printf '[AppProfiles]\nVersion=1\nEnabled=1\nCount=1\nName1=zebfocusgame\nProfile1=3\n' >"$work/app-profiles.ini"
}

# The driver's profile as its D-Bus service tells it.
bus_current_profile() {
    gdbus call --session -d org.zeb.GMouse -o /org/zeb/GMouse -m org.freedesktop.DBus.Properties.Get \
        org.zeb.GMouse1 CurrentProfile 2>/dev/null | tr -dc '0-9'
}

# Starts an xmessage of instance $1 and activates it as a pager would; its window in $x_client.
focus_new_x_client() {
    xmessage -name "$1" -geometry 200x80+700+600 "$1" 2>/dev/null &
    pids+=($!)
    x_client=
    for _ in $(seq 100); do
        x_client=$(xdotool search --onlyvisible --classname "^$1\$" 2>/dev/null | head -n 1 || true)
        [ -n "$x_client" ] && break
        sleep 0.1
    done
    [ -n "$x_client" ] || fail "the xmessage $1 did not show"
    xdotool windowactivate --sync "$x_client" 2>/dev/null || true
}

# Waits until the bus says profile $1 and the report log holds a whole write (ending with the fire time,
# 07 12) after its first $2 lines; that write on stdout.
write_since() {
    local n
    for _ in $(seq 50); do
        [ "$(bus_current_profile)" = "$1" ] && tail -n +"$(( $2 + 1 ))" "$work/reports.log" | grep -q '^07 12 ' && break
        sleep 0.1
    done
    [ "$(bus_current_profile)" = "$1" ] || return 1
    n=$(tail -n +"$(( $2 + 1 ))" "$work/reports.log" | grep -n '^07 12 ' | head -n 1 | cut -d: -f1)
    [ -n "$n" ] || return 1
    tail -n +"$(( $2 + 1 ))" "$work/reports.log" | head -n "$n"
}

# With the driver running on the rule above (the log holding its start's write first): the xmessage of the
# rule gets the focus and the mouse gets profile 3, by the full write of another profile than the start's;
# another X client, without a rule, gets it and the mouse gets the user's own profile 1 back, the very
# write of the start. Says whether the compositor's window manager names the active X window in
# _NET_ACTIVE_WINDOW on XWayland's root, which is what the driver watches.
follows_x_client_focus() {
    local start_write lines to_game back active
    start_write=$(awk '{ print } /^07 12 / { exit }' "$work/reports.log")
    [ "$(bus_current_profile)" = 1 ] || fail "the driver's profile before the focus moved: $(bus_current_profile)"

    lines=$(wc -l <"$work/reports.log")
    focus_new_x_client zebfocusgame
    active=$(xprop -root -notype _NET_ACTIVE_WINDOW 2>&1 || true)
    echo "XWayland's root: $active (the rule's window: $(printf '0x%x' "$x_client"))"
    [[ $active == *"$(printf '0x%x' "$x_client")"* ]] ||
        fail "the window manager does not name the focused X client in _NET_ACTIVE_WINDOW"
    to_game=$(write_since 3 "$lines") ||
        fail "the rule's profile 3 did not reach the mouse (profile $(bus_current_profile)); reports since: $(tail -n +"$(( lines + 1 ))" "$work/reports.log" | tr '\n' '|')"
    [ "$(head -n 1 <<<"$to_game" | cut -c1-5)" = "07 10" ] || fail "the switch was not a whole write: $to_game"
    [ "$to_game" != "$start_write" ] || fail "the switch wrote the start's profile again"

    lines=$(wc -l <"$work/reports.log")
    focus_new_x_client zebfocusother
    back=$(write_since 1 "$lines") || fail "the user's profile did not come back (profile $(bus_current_profile))"
    [ "$back" = "$start_write" ] || fail "the way back wrote another profile than the start's: $back"
}
