#!/usr/bin/env bash
# The manual page lists exactly the options that --help lists.
set -u
game=$1
manual=$2
help_options=$("$game" --help | grep -oE '^ +--[a-z-]+' | tr -d ' ' | sort -u)
manual_options=$(grep -E '^\.(B|BI|BR) ' "$manual" | grep -oE '\\-\\-[a-z\\-]+' | sed 's/\\//g' | sort -u)
if [ "$help_options" != "$manual_options" ]; then
  echo "FAIL: the manual and --help list different options"
  diff <(echo "$help_options") <(echo "$manual_options") | sed 's/^</  only in --help:/; s/^>/  only in the manual:/'
  exit 1
fi
echo "the manual lists the $(echo "$help_options" | wc -l) options of --help"
