# bash completion for velto-cli: commands, options, option values, plugin
# names and file types, all read from the program's own help.

# Files whose names end in one of the extensions (a regular expression), and folders.
_velto_cli_files()
{
    local cur=$1 extensions=$2 path
    compopt -o filenames 2> /dev/null
    while IFS= read -r path; do
        if [ -d "$path" ] || [[ -z $extensions || ${path,,} =~ \.($extensions)$ ]]; then
            COMPREPLY+=("$path")
        fi
    done < <(compgen -f -- "$cur")
}

# Completes a value of the kind a help text names (FILE, DIR, a|b|c, ...).
_velto_cli_value()
{
    local cur=$1 kind=$2 help=$3
    case $kind in
    *'|'*)
        local choices
        choices=$(tr '|' '\n' <<< "$kind" | grep -E '^[a-z0-9]+$')
        COMPREPLY=($(compgen -W "$choices" -- "$cur"))
        [ ${#COMPREPLY[@]} -gt 0 ] || [[ $kind != *FILE* ]] || _velto_cli_files "$cur" ""
        ;;
    DIR*)
        compopt -o filenames 2> /dev/null
        COMPREPLY=($(compgen -d -- "$cur"))
        ;;
    NAME* | LIST*)
        # A comma-separated plugin list: complete its last name.
        local done=${cur%,*} plugins
        [[ $cur == *,* ]] && done+="," || done=""
        plugins=$(sed -n 's/^plugins: //p' <<< "$help")
        COMPREPLY=($(compgen -P "$done" -W "$plugins" -- "${cur##*,}"))
        compopt -o nospace 2> /dev/null
        ;;
    SCRIPT*) _velto_cli_files "$cur" "avs|avsi" ;;
    VIDEO*) _velto_cli_files "$cur" "mkv|mp4|m4v|avi|vob|mpg|mpeg|m2v|ts|m2ts|mts|mov|wmv|asf|flv|webm|ogv|dv|y4m|d2v" ;;
    PROJECT*) _velto_cli_files "$cur" "vpj" ;;
    FILE*) _velto_cli_files "$cur" "${kind#FILE}" ;;
    esac
}

_velto_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} program=${COMP_WORDS[0]}
    COMPREPLY=()
    local commands
    commands=$("$program" --help 2> /dev/null | sed -n '/^commands:/,/^$/s/^  \([a-z][a-z-]*\) .*/\1/p')
    if [ "$COMP_CWORD" -eq 1 ]; then
        COMPREPLY=($(compgen -W "$commands help --help --version" -- "$cur"))
        return
    fi
    local command=${COMP_WORDS[1]}
    if [ "$command" = help ]; then
        [ "$COMP_CWORD" -eq 2 ] && COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi
    local help
    help=$("$program" help "$command" 2> /dev/null) || return

    # After an option that takes a value, the kind its help names: "-o FILE|-", "--order tff|bff|source".
    if [[ $prev == -* ]]; then
        local kind
        kind=$(grep -oE -- "(^|[[ ])$prev [^] ]+" <<< "$help" | head -n 1 | sed 's/^.* //')
        if [ -n "$kind" ]; then
            _velto_cli_value "$cur" "$kind" "$help"
            return
        fi
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(grep -oE -- '(^|[[ ])--?[a-z][a-z-]*' <<< "$help" | tr -d '[ ' | sort -u) --help" -- "$cur"))
        return
    fi
    # Otherwise the command's own argument: the word after it in its usage line.
    _velto_cli_value "$cur" "$(sed -n "s/^usage: velto-cli $command \([^ ]*\).*/\1/p" <<< "$help")" "$help"
}

complete -F _velto_cli velto-cli
