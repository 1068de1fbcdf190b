# fish completion for zeb-gmouse-ctl: commands, profile numbers, KEY=VALUE pairs of profile set with the
# button functions by name, file names where a command takes a file, the application rules' subcommands,
# and the options anywhere.

function __zeb_gmouse_ctl_complete
    # The words before the cursor that are not options, the program's name left out.
    set -l args
    for w in (commandline -opc)[2..-1]
        string match -q -- '-*' $w; or set -a args $w
    end
    set -l token (commandline -ct)
    set -l n (count $args)
    set -l profiles 1 2 3 4 5
    switch "$args[1]"
        case ''
            printf '%s\t%s\n' status 'the driver, the mouse, the current profile and the language' \
                profile 'list, show, apply, set, export or import a profile' \
                macro 'list, export or import the macros' \
                app 'list, add or remove the application rules, or switch them on or off' \
                autostart 'start the driver with the desktop, hidden in the notification area' \
                notify 'notices of what the mouse did while the window is hidden' help 'the usage'
        case profile
            if test $n -eq 1
                printf '%s\t%s\n' list 'the five profiles' show 'the 22 values of a profile' \
                    apply 'make a profile current and write it to the mouse' set 'change values of a profile' \
                    export 'write a profile into an exchange file' \
                    import 'replace a profile by that of an exchange file'
                return
            end
            switch $args[2]
                case show apply set export
                    if test $n -eq 2
                        printf '%s\n' $profiles
                    else if test $args[2] = set
                        if string match -qr '^[Kk][1-7]=' -- $token
                            set -l key (string split -m1 = -- $token)[1]
                            for f in left-click right-click middle-click forward back dpi-cycle scroll-up \
                                scroll-down fire-key double-click triple-click disabled dpi-up dpi-down \
                                light-toggle play-pause next-track previous-track volume-up volume-down mute copy \
                                paste select-all undo close-window computer lock calculator terminal next-profile \
                                macro(seq 12)
                                echo $key=$f
                            end
                        else
                            printf '%s=\n' K(seq 7) DPI_LEVEL WHEEL_STATUS MACRO_MODE2 DPI_SET(seq 4) \
                                DPI_SET_EN(seq 4) LED_STATUS DPI_SPEED WHEEL_SPEED FIRE_TIME
                        end
                    else if test $args[2] = export -a $n -eq 3
                        __fish_complete_path $token
                    end
                case import
                    if test $n -eq 2
                        __fish_complete_path $token
                    else if test $n -eq 3
                        printf '%s\n' $profiles
                    end
            end
        case macro
            if test $n -eq 1
                printf '%s\t%s\n' list 'the macros of the current language' \
                    export 'write the macros into a macro file' \
                    import 'replace the macros by those of a macro file'
            else if contains -- $args[2] export import; and test $n -eq 2
                __fish_complete_path $token
            end
        case app
            if test $n -eq 1
                printf '%s\t%s\n' list 'the application rules, and whether they are on' \
                    add 'a profile for the mouse while an application has the focus' \
                    remove 'remove the rule of an application' on 'switch the application rules on' \
                    off 'switch the application rules off (they are kept)'
            else if test $args[2] = add -a $n -eq 3
                printf '%s\n' $profiles
            end
        case autostart notify
            if test $n -eq 1
                printf '%s\t%s\n' on 'turn it on' off 'turn it off' status 'whether it is on'
            end
    end
end

complete -c zeb-gmouse-ctl -f -a '(__zeb_gmouse_ctl_complete)'
complete -c zeb-gmouse-ctl -l json -d 'print what a command reads as JSON'
complete -c zeb-gmouse-ctl -s h -l help -d 'help on a command'
complete -c zeb-gmouse-ctl -l virtual-mouse -d 'without a running driver, use the virtual mouse'
complete -c zeb-gmouse-ctl -l version -d 'print the version and end'
