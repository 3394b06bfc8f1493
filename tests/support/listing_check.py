#!/usr/bin/env python3
"""Reads a listing of vornutil list or questions as a script would, with python3's csv and json.

  listing_check.py csv FILE    the heading's names, then each row's fields
  listing_check.py json FILE   the names of the first object's keys, then each object's values

Both print one line a row, fields separated by tabs, so a CSV and a JSON listing of the same
file print the same lines: a JSON number printed as its digits, a string as it is, null as
nothing. A listing that does not parse (or a JSON value of another kind, objects of other keys,
more than one list) is a message on standard error and exit status 1.
"""
import csv
import io
import json
import sys


class Broken(Exception):
    pass


def csv_rows(raw):
    text = raw.decode("utf-8")
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    if not rows:
        raise Broken("no heading")
    for row in rows:
        if len(row) != len(rows[0]):
            raise Broken("a row of %d fields under a heading of %d" % (len(row), len(rows[0])))
    return rows


def json_rows(raw):
    data = json.loads(raw.decode("utf-8"))
    if not isinstance(data, dict) or len(data) != 1:
        raise Broken("not an object of one list")
    (items,) = data.values()
    if not isinstance(items, list):
        raise Broken("not a list")
    rows = [list(items[0].keys())] if items else []
    for item in items:
        if list(item.keys()) != rows[0]:
            raise Broken("keys %s" % list(item.keys()))
        row = []
        for value in item.values():
            if value is None:
                row.append("")
            elif isinstance(value, bool) or not isinstance(value, (int, str)):
                raise Broken("value %r" % (value,))
            else:
                row.append(str(value))
        rows.append(row)
    return rows


def main(argv):
    if len(argv) != 3 or argv[1] not in ("csv", "json"):
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[2], "rb") as f:
        raw = f.read()
    try:
        rows = (csv_rows if argv[1] == "csv" else json_rows)(raw)
    except (Broken, ValueError, csv.Error) as e:
        print("%s: %s" % (argv[2], e), file=sys.stderr)
        return 1
    sys.stdout.write("".join("\t".join(row) + "\n" for row in rows))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
