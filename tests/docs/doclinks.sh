#!/bin/bash
# doclinks.sh <source folder> <irtool-cli>: every relative link in README.md and docs/*.md leads to a
# file that exists, and every irtool-cli command that docs/cli.md shows in code exists in the
# program (its --help exits 0), so that neither the manuals nor their examples drift.
set -eu
src=$1
cli=$2
failed=0
fail() { echo "FAILED: $*"; failed=1; }

for doc in "$src"/README.md "$src"/docs/*.md; do
  dir=$(dirname "$doc")
  # [text](target) and ![alt](target), an optional "title" and #anchor left off.
  while IFS= read -r target; do
    case $target in
      http://* | https://* | mailto:* | '#'*) continue ;;
    esac
    path=${target%%#*}
    path=${path%% *}
    [ -e "$dir/$path" ] || fail "${doc#$src/}: link to $target, which is no file"
  done < <(grep -o '](\([^)]*\))' "$doc" | sed 's/^](\(.*\))$/\1/')
done

# Commands as docs/cli.md shows them in code: fenced blocks and `inline code`.
commands=$(awk '/^```/ { fenced = !fenced; next } fenced { print; next } { while (match($0, /`[^`]*`/)) { print substr($0, RSTART + 1, RLENGTH - 2); $0 = substr($0, RSTART + RLENGTH) } }' "$src/docs/cli.md" |
  grep -o 'irtool-cli [a-z][a-z-]*\( [a-z][a-z-]*\)\?' | sort -u)
[ -n "$commands" ] || fail "docs/cli.md shows no irtool-cli command"
while read -r _ command next; do
  if ! usage=$("$cli" "$command" --help 2>&1); then
    fail "docs/cli.md names \"irtool-cli $command\", which the program does not know"
    continue
  fi
  # A command with sub-commands ("config read|write") must be followed by one of them.
  subs=$(head -n 1 <<< "$usage" | sed -n "s/^Usage: [^ ]* $command \\([a-z|-]*|[a-z|-]*\\).*/\\1/p" | tr '|' ' ')
  [ -n "$subs" ] || continue
  if [[ " $subs " != *" $next "* ]] || ! "$cli" "$command" "$next" --help >/dev/null 2>&1; then
    fail "docs/cli.md names \"irtool-cli $command $next\", which the program does not know"
  fi
done <<< "$commands"
[ "$failed" -eq 0 ] && echo "every link leads to a file and every command exists"
exit "$failed"
