#!/bin/sh
# Brimwold on a Synchronet node: a native door with standard I/O and a DOOR32.SYS drop file.
#   command line:  /sbbs/xtrn/brimwold/synchronet.sh %n
# %n is the node's folder, where Synchronet writes DOOR32.SYS. Synchronet keeps the telnet side
# of the connection; the door reads and writes the caller on its standard input and output.
# With socket I/O instead, set BRIMWOLD_LINE=socket: the door then takes the descriptor
# DOOR32.SYS names and speaks telnet on it.
# The drop file as the board named it, before the door's folder becomes the current one.
case $1 in /* | "") ;; *) first=$PWD/$1; shift; set -- "$first" "$@" ;; esac
# The node's own DOOR32.SYS, whatever other drop files its folder holds.
[ -d "$1" ] && set -- "${1%/}/door32.sys"
cd "${BRIMWOLD_DIR:-$(dirname "$0")}" || exit 99
door=${VORNDOOR:-./vorndoor}
[ -x "$door" ] || door=vorndoor
[ "$BRIMWOLD_LINE" = socket ] || export TSLCOM1=stdio
# The ladder on the board's web site: ladder.html and ladder.json, rewritten after each turn in
# the folder BRIMWOLD_WEB names (set here or by the board; not set, neither is written).
#export BRIMWOLD_WEB=/var/www/html/brimwold
exec "$door" VORN.CNF "$1"
