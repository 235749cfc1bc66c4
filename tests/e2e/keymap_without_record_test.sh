#!/usr/bin/env bash
# Umlaut words typed through a remapped spare key on a display server without
# the RECORD extension: the key text reader's fallback.
exec bash "$(dirname "$0")/input_test.sh" "$1" --without-record
