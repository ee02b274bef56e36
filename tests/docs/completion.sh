#!/bin/bash
# completion.sh <completion script> <folder of irtool-cli>: in an interactive bash, as a user's Tab
# would, the completion offers irtool-cli's commands, sub-commands, options and format names.
set -u
script=$1
export PATH="$2:$PATH"
failed=0

# complete "<words of the line, the last one being completed>": what the completion offers, sorted,
# on one line.
complete_line() {
  bash --norc --noprofile -i -c '
    source "$1" || exit 1
    read -r -a COMP_WORDS <<< "$2"
    [[ $2 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$2
    COMP_POINT=${#COMP_LINE}
    $(complete -p irtool-cli | sed "s/.* -F \([^ ]*\) .*/\1/") irtool-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$script" "$1" 2>/dev/null
}

# line typed | what must be offered
cases=(
  "irtool-cli |--help --version config convert identify learn learn-remote protocols render send"
  "irtool-cli le|learn learn-remote"
  "irtool-cli config |read write"
  "irtool-cli config write --s|--set"
  "irtool-cli send --li|--library --listen"
  "irtool-cli convert --to |broadlink broadlink-hex csv ir library lirc pronto raw sendir"
  "irtool-cli learn --format |broadlink broadlink-hex csv ir lirc pronto raw sendir"
  "irtool-cli learn-remote --format |ir lirc pronto raw"
  "irtool-cli render NEC1-|NEC1-f16 NEC1-y1 NEC1-y2 NEC1-y3"
  "irtool-cli send --protocol Sony|Sony12 Sony15 Sony20"
  "irtool-cli convert --protocol SIRC|SIRC SIRC12 SIRC15 SIRC20"
  "irtool-cli render --to |broadlink broadlink-hex csv ir lirc pronto raw sendir"
)
for c in "${cases[@]}"; do
  line=${c%%|*}
  want="${c#*|} "
  got=$(complete_line "$line")
  if [ "$got" != "$want" ]; then
    echo "FAILED: \"$line\" offers \"$got\", expected \"$want\""
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "every case completes as expected"
exit "$failed"
