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
# The ladder on the board's web site: ladder.html and ladder.json, rewritten after each turn in
# the folder BRIMWOLD_WEB names (set here or by the board; not set, neither is written).
#export BRIMWOLD_WEB=/var/www/html/brimwold
exec "$door" VORN.CNF "$1"
