# bash completion for yamlgen: the options (one or two dashes, the value
# after a space or an "="), file names after -template-file and -output, and
# after -template the keys the program's lookup would find.

# Prints the keys found in the templates folder beside the real program file
# (links resolved, as the program resolves them), then in the working
# directory's: every *.yaml.tmpl name below the folder, without the suffix.
_yamlgen_keys() {
  local program=$1 dir file
  [[ $program == */* ]] || program=$(type -P -- "$program")
  local dirs=("$PWD/templates")
  if [[ -n $program ]] && program=$(readlink -f -- "$program"); then
    dirs=("${program%/*}/templates" "${dirs[@]}")
  fi
  for dir in "${dirs[@]}"; do
    [[ -d $dir ]] || continue
    while IFS= read -r file; do
      file=${file#"$dir"/}
      printf '%s\n' "${file%.yaml.tmpl}"
    done < <(find -L "$dir" -maxdepth 4 -type f -name '*.yaml.tmpl' 2>/dev/null | LC_ALL=C sort)
  done
}

# Completes the value of the option given (with its dashes) for the text cur.
_yamlgen_value() {
  local option=${1#-} cur=$2 program=$3
  case ${option#-} in
    template-file | output)
      compopt -o filenames 2>/dev/null
      local IFS=$'\n'
      COMPREPLY+=($(compgen -f -- "$cur"))
      ;;
    template)
      local IFS=$'\n'
      COMPREPLY+=($(compgen -W "$(_yamlgen_keys "$program" | LC_ALL=C sort -u)" -- "$cur"))
      ;;
  esac
}

_yamlgen() {
  COMPREPLY=()
  local cur=${COMP_WORDS[COMP_CWORD]} prev= before=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  ((COMP_CWORD > 1)) && before=${COMP_WORDS[COMP_CWORD - 2]}
  local program=${COMP_WORDS[0]}

  # With "=" among the word breaks (bash's default), -template=sp arrives as
  # the words -template, = and sp.
  if [[ $cur == = && $prev == -* ]]; then
    _yamlgen_value "$prev" "" "$program"
    return
  fi
  if [[ $prev == = && $before == -* ]]; then
    _yamlgen_value "$before" "$cur" "$program"
    return
  fi
  # Without it, as one word.
  if [[ $cur == -*=* ]]; then
    local name=${cur%%=*}
    _yamlgen_value "$name" "${cur#*=}" "$program"
    local i
    for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]="$name=${COMPREPLY[i]}"; done
    return
  fi
  case $prev in
    -template-file | --template-file | -output | --output | -template | --template)
      _yamlgen_value "$prev" "$cur" "$program"
      return
      ;;
    -vars | --vars)
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    local dashes=-
    [[ $cur == --* ]] && dashes=--
    local names=(h help output template template-file vars)
    COMPREPLY=($(compgen -W "${names[*]/#/$dashes}" -- "$cur"))
  fi
}

complete -F _yamlgen yamlgen
