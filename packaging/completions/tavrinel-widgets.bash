# bash completion for tavrinel-widgets                               -*- shell-script -*-

_tavrinel_widgets_kinds() {
    tavrinel-widgets configurations 2>/dev/null | grep -o '"kind":"[^"]*"' | cut -d'"' -f4
}

_tavrinel_widgets() {
    local cur prev words cword
    _init_completion || return

    local commands="configurations timeline snapshot placeholder render perform validate serve"
    if ((cword == 1)); then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    local command=${words[1]}
    case $prev in
        --family) COMPREPLY=($(compgen -W 'small medium large' -- "$cur")); return ;;
        --appearance) COMPREPLY=($(compgen -W 'light dark' -- "$cur")); return ;;
        --scale) COMPREPLY=($(compgen -W '1 2 3' -- "$cur")); return ;;
        --format) COMPREPLY=($(compgen -W 'png svg tree' -- "$cur")); return ;;
        --entry | -o) _filedir; return ;;
    esac
    case $command in
        timeline | snapshot | placeholder | render)
            if ((cword == 2)); then
                COMPREPLY=($(compgen -W "$(_tavrinel_widgets_kinds)" -- "$cur"))
                return
            fi
            local options='--family'
            case $command in
                snapshot) options+=' --preview' ;;
                render) options+=' --appearance --scale --preview --entry --format -o' ;;
            esac
            COMPREPLY=($(compgen -W "$options" -- "$cur"))
            ;;
        perform)
            if ((cword == 2)); then
                COMPREPLY=($(compgen -W 'RunPluginAction' -- "$cur"))
            else
                COMPREPLY=($(compgen -W '--plugin --action' -- "$cur"))
            fi
            ;;
        validate)
            COMPREPLY=($(compgen -W '--json' -- "$cur"))
            ;;
    esac
} &&
    complete -F _tavrinel_widgets tavrinel-widgets

# ex: filetype=sh
