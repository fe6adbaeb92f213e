#!/bin/sh
# Runs the compiler through ccache with paths hashed relative to the repository, so another clone
# of it (CI) hits the same cache entries.
CCACHE_BASEDIR="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR
exec ccache "$@"
