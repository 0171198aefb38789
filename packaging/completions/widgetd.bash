# bash completion for widgetd                                        -*- shell-script -*-

# The ids of the placed widgets, asked of a host that already runs: completing must never start
# one through the bus.
_widgetd_ids() {
    local owned
    owned=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner app.tavrinel.WidgetHost1 2>/dev/null)
    [[ $owned == "(true,)" ]] || return
    widgetd list 2>/dev/null | sed -n 's/^ *"id": "\([^"]*\)".*/\1/p'
}

# The kinds the extension offers now (those with at least one size), else all of them.
_widgetd_kinds() {
    local configurations offered
    configurations=$(tavrinel-widgets configurations 2>/dev/null) || return
    offered=$(printf '%s' "$configurations" | tr '{' '\n' |
        grep '"supportedFamilies":\["' | grep -o '"kind":"[^"]*"' | cut -d'"' -f4)
    [[ -n $offered ]] || offered=$(printf '%s' "$configurations" |
        grep -o '"kind":"[^"]*"' | cut -d'"' -f4)
    printf '%s\n' "$offered"
}

_widgetd() {
    local cur prev words cword
    _init_completion || return

    local commands="serve place remove list click reload open desktop quit gallery"
    if ((cword == 1)); then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    local command=${words[1]} argument=$((cword - 1))
    case $command in
        serve)
            case $prev in
                --extension) _filedir; return ;;
                --appearance) COMPREPLY=($(compgen -W 'light dark' -- "$cur")); return ;;
                --scale) COMPREPLY=($(compgen -W '1 2 3' -- "$cur")); return ;;
                --desktop-layer) COMPREPLY=($(compgen -W 'desktop below' -- "$cur")); return ;;
                --request-timeout | --idle-exit | --coalesce | --min-reload) return ;;
            esac
            COMPREPLY=($(compgen -W '--extension --appearance --scale --request-timeout
                --idle-exit --coalesce --min-reload --desktop --desktop-layer --http --help' \
                -- "$cur"))
            ;;
        place)
            case $argument in
                1) COMPREPLY=($(compgen -W "$(_widgetd_kinds)" -- "$cur")) ;;
                2) COMPREPLY=($(compgen -W 'small medium large' -- "$cur")) ;;
            esac
            ;;
        remove | click)
            ((argument == 1)) && COMPREPLY=($(compgen -W "$(_widgetd_ids)" -- "$cur"))
            ;;
        reload)
            COMPREPLY=($(compgen -W "$(_widgetd_kinds)" -- "$cur"))
            ;;
        open)
            COMPREPLY=($(compgen -W '--browser --help' -- "$cur"))
            ;;
        *)
            COMPREPLY=($(compgen -W '--help' -- "$cur"))
            ;;
    esac
} &&
    complete -F _widgetd widgetd

# ex: filetype=sh
