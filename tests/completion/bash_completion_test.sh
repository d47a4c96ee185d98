#!/usr/bin/env bash
# Drives the bash completion as bash would (COMP_WORDS, COMP_CWORD, then the
# completion function) and checks what it offers. Arguments: the completion
# script and the built program, which has the bundled templates beside it.
set -u
script=$1
program=$(readlink -f -- "$2")
source "$script"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A link to the program elsewhere: keys come from beside the real file. The
# working directory's own templates folder adds its keys after those.
mkdir -p "$work/bin" "$work/cwd/templates/team" "$work/cwd/out"
ln -s "$program" "$work/bin/yamlgen"
touch "$work/cwd/templates/team/api.yaml.tmpl" "$work/cwd/templates/readme.txt" \
  "$work/cwd/values.json"
cd "$work/cwd"

failures=0
# Each case: the words up to the cursor (the last is the word being
# completed), then after "gives" the offers, sorted, joined by spaces.
check() {
  local words=() expected
  while [[ $1 != gives ]]; do
    words+=("$1")
    shift
  done
  shift
  expected="$*"
  COMP_WORDS=("$work/bin/yamlgen" "${words[@]}")
  COMP_CWORD=${#words[@]}
  COMPREPLY=()
  _yamlgen
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' ')
  if [[ $got != "$expected" ]]; then
    echo "FAIL: yamlgen ${words[*]}"
    echo "  expected: $expected"
    echo "  got:      $got"
    failures=$((failures + 1))
  fi
}

check -template "" gives deployment spring team/api
check --template s gives spring
check -template = "" gives deployment spring team/api
check -template = d gives deployment
check -template=t gives -template=team/api
check -te gives -template -template-file
check --o gives --output
check - gives -h -help -output -template -template-file -vars
check -output o gives out
check -template-file v gives values.json
check -vars "" gives
check -template spring -output out -v gives -vars

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "all completion cases passed"
