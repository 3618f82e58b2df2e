#!/bin/sh
# Runs a test program under umockdev's preload library. A sanitizer build's program is then
# not the first to load its runtime, which ASan refuses unless told it is wanted.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
export ASAN_OPTIONS
exec umockdev-wrapper "$@"
