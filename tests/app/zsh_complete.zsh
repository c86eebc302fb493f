#!/usr/bin/env zsh
#===- zsh_complete.zsh - what zsh's completion offers at the end of a command line ---===#
# Usage: zsh_complete.zsh FOLDER LINE
# Starts an interactive zsh on a pseudo-terminal with FOLDER first in fpath and compinit
# loaded, types LINE and a Tab, and prints each match zsh would offer, one a line. compadd
# is wrapped so that every match is printed as it is added; the Tab's completion ends the
# shell.
zmodload zsh/zpty || exit 1
folder=$1
typed=$2
setup=$(mktemp "${TMPDIR:-/tmp}/zsh-complete-XXXXXX")
trap 'rm -f $setup' EXIT
cat > $setup <<SETUP
PROMPT=
fpath=(${(q)folder} \$fpath)
autoload -U compinit
compinit -u -D
bindkey '^I' complete-word
marker () { echo -E - \$'\\0' }
compprefuncs=( marker )
comppostfuncs=( marker exit )
zstyle ':completion:*' insert-tab false
compadd () {
    if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "\$@"; return \$?; fi
    local -a matches
    builtin compadd -A matches "\$@"
    local m
    for m in \$matches; do echo -E - "\$m"; done
}
echo ready
SETUP
zpty shell zsh -f -i
zpty -w shell "source ${(q)setup}"
local line
repeat 20; do
  zpty -r shell line || exit 2
  [[ $line == ready* ]] && break
done
zpty -w shell "$typed"$'\t'
integer marks=0
while zpty -r shell line; do
  if [[ $line == *$'\0'* ]]; then
    (( marks++ )) && break || continue
  fi
  line=${${line//$'\r'/}%$'\n'}
  (( marks )) && [[ -n $line ]] && print -r -- "$line"
done
zpty -d shell
