#!/bin/sh
# Brimwold on a Mystic node: a door menu command that writes DOOR32.SYS, the caller on standard
# input and output.
#   data:  /mystic/doors/brimwold/mystic.sh %P
# %P is the node's folder, where Mystic writes the drop files; its DOOR32.SYS is taken.
# The drop file as the board named it, before the door's folder becomes the current one.
case $1 in /* | "") ;; *) first=$PWD/$1; shift; set -- "$first" "$@" ;; esac
[ -d "$1" ] && set -- "${1%/}/door32.sys"
cd "${BRIMWOLD_DIR:-$(dirname "$0")}" || exit 99
door=${VORNDOOR:-./vorndoor}
[ -x "$door" ] || door=vorndoor
export TSLCOM1=stdio
# The ladder on the board's web site: ladder.html and ladder.json, rewritten after each turn in
# the folder BRIMWOLD_WEB names (set here or by the board; not set, neither is written).
#export BRIMWOLD_WEB=/var/www/html/brimwold
exec "$door" VORN.CNF "$1"
