#!/usr/bin/env bash
# The README's table of command-line options lists exactly the options of --help.
set -u
game=$1
readme=$2
help_options=$("$game" --help | grep -oE '^ +--[a-z-]+' | tr -d ' ' | sort -u)
section=$(awk '/^## Command-line options/ {on=1; next} /^## / {on=0} on' "$readme")
readme_options=$(echo "$section" | grep -oE '^\| `--[a-z-]+' | tr -d '|` ' | sort -u)
if [ "$help_options" != "$readme_options" ]; then
  echo "FAIL: the README's option table and --help list different options"
  diff <(echo "$help_options") <(echo "$readme_options") | sed 's/^</  only in --help:/; s/^>/  only in the README:/'
  exit 1
fi
echo "the README lists the $(echo "$help_options" | wc -l) options of --help"
