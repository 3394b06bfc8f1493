#!/bin/sh
# Brimwold on a WWIV node: a chain run in STDIO exec mode with the full path of DOOR32.SYS.
#   filename to run:  /wwiv/doors/brimwold/wwiv.sh %E
# (%R passes DOOR.SYS instead; the door takes either.)
# The drop file as the board named it, before the door's folder becomes the current one.
case $1 in /* | "") ;; *) first=$PWD/$1; shift; set -- "$first" "$@" ;; esac
cd "${BRIMWOLD_DIR:-$(dirname "$0")}" || exit 99
door=${VORNDOOR:-./vorndoor}
[ -x "$door" ] || door=vorndoor
export TSLCOM1=stdio
exec "$door" VORN.CNF "$1"
