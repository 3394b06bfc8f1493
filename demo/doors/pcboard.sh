#!/bin/sh
# Brimwold on a PCBoard-compatible board: the node's system folder holds PCBOARD.SYS (and, where
# the board keeps them, PCBOARD.DAT and the USERS file), read at the start and written back.
#   pcboard.sh SYSTEM_FOLDER [RUN_MODE]
# The caller's line is the serial port of PCBOARD.DAT line 52 (/dev/ttyS0 or /dev/ttyS1). A board
# that runs its doors on standard input and output, or hands over a connected descriptor, names
# it here: BRIMWOLD_LINE=stdio or BRIMWOLD_LINE=fd:N.
# The drop file as the board named it, before the door's folder becomes the current one.
case $1 in /* | "") ;; *) first=$PWD/$1; shift; set -- "$first" "$@" ;; esac
cd "${BRIMWOLD_DIR:-$(dirname "$0")}" || exit 99
door=${VORNDOOR:-./vorndoor}
[ -x "$door" ] || door=vorndoor
[ -z "$BRIMWOLD_LINE" ] || export TSLCOM1="$BRIMWOLD_LINE"
# The ladder on the board's web site: ladder.html and ladder.json, rewritten after each turn in
# the folder BRIMWOLD_WEB names (set here or by the board; not set, neither is written).
#export BRIMWOLD_WEB=/var/www/html/brimwold
exec "$door" VORN.CNF "$@"
