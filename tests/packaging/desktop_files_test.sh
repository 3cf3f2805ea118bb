#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo, checked by the freedesktop
# tools. Exit status 77 (skipped) when a tool is missing.
set -u
here=$1
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
desktop-file-validate "$here/korvane.desktop" || exit 1
appstreamcli validate --no-net "$here/io.github.korvane.Korvane.metainfo.xml" || exit 1
