#!/usr/bin/env bash
# commandhelp.sh IRTOOL-CLI OUTPUT: a help2man include file with a section that holds every
# command's own --help, so that the manual page lists each command's options as the program has them.
set -euo pipefail
cli=$1
out=$2

# Turns one command's --help into man page text: the usage line in bold, the description filled,
# each option or argument a tagged paragraph.
to_roff() {
  awk '
    function esc(s) { gsub(/\\/, "\\e", s); gsub(/-/, "\\-", s); if (s ~ /^[.\047]/) s = "\\&" s; return s }
    /^Usage: / {
      sub(/^Usage: /, ""); title = $0; sub(/ [^a-z].*$/, "", title)
      print ".SS \"" esc(title) "\""; print ".B " esc($0); print ".br"; next
    }
    /^(Options|Arguments):$/ { next }
    /^$/ { print ".PP"; next }
    /^  [^ ]/ {
      rest = substr($0, 3); gap = index(rest, "  ")
      if (gap == 0) { print esc(rest); next }
      term = substr(rest, 1, gap - 1); text = substr(rest, gap); sub(/^ +/, "", text)
      print ".TP"; print ".B " esc(term); print esc(text); next
    }
    { sub(/^ +/, ""); print esc($0) }
  '
}

{
  echo "[COMMANDS]"
  # Option names and usage lines read better unbroken.
  echo ".nh"
  echo "Every command takes \\fB\\-\\-help\\fR and \\fB\\-\\-json\\fR."
  "$cli" --help | awk '/^Commands:/ { on = 1; next } on && /^  [a-z]/ { print $1 } on && /^$/ { exit }' |
  while read -r command; do
    usage=$("$cli" "$command" --help | head -n 1)
    # A command with sub-commands names them as "read|write" after its own name.
    subs=$(sed -n "s/^Usage: [^ ]* $command \\([a-z|-]*|[a-z|-]*\\).*/\\1/p" <<< "$usage" | tr '|' ' ')
    if [ -n "$subs" ]; then
      for sub in $subs; do "$cli" "$command" "$sub" --help | to_roff; done
    else
      "$cli" "$command" --help | to_roff
    fi
  done
} > "$out"
