#!/usr/bin/env python3
"""Reads the web ladder as a web browser's and a script's strict parsers would.

  web_ladder_check.py page FILE   parses ladder.html strictly and prints what it shows
  web_ladder_check.py json FILE   parses ladder.json strictly and prints the same lines
  web_ladder_check.py watch FILE STOP
                                  reads FILE over and over until the file STOP exists; every
                                  read must be a whole page; prints "ready" at its start and
                                  "reads N whole M" at its end

The lines printed, one a fact, fields separated by tabs:
  bbs NAME / title TITLE / holder NAME / made YYYY-MM-DD hh:mm / points yes|no
  row POSITION NAME POINTS CHALLENGED LOST LAST_TURN   (POINTS empty without points)
A failure to parse, or a page that breaks a rule of its own (a script, an outside link, a
self-closed element that is not a void one), is a message on standard error and exit status 1.
Where xmllint is installed, "page" also has libxml2's HTML parser read the page without a
complaint.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

VOID = {"meta", "br", "hr", "img", "input", "link", "col", "wbr", "source", "area", "base"}


class Broken(Exception):
    pass


def text_of(element):
    return "".join(element.itertext())


def page_facts(raw):
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        raise Broken("not UTF-8: %s" % e)
    if not text.startswith("<!DOCTYPE html>\n"):
        raise Broken("no HTML5 doctype")
    if not text.endswith("</html>\n"):
        raise Broken("does not end with </html>")
    for tag in re.findall(r"<([A-Za-z][A-Za-z0-9]*)\b[^<>]*/>", text):
        if tag.lower() not in VOID:
            raise Broken("self-closed <%s/>" % tag)
    try:
        root = ET.fromstring(raw)
    except ET.ParseError as e:
        raise Broken("not well-formed: %s" % e)
    if root.tag != "html":
        raise Broken("root element %s" % root.tag)
    for element in root.iter():
        if element.tag in ("script", "iframe", "object", "embed", "link", "img", "base"):
            raise Broken("<%s> in the page" % element.tag)
        for name, value in element.attrib.items():
            if name.startswith("on") or name in ("href", "src", "srcset", "action"):
                raise Broken("attribute %s=%r" % (name, value))
    style = root.find("head/style")
    if style is None or "url(" in text_of(style) or "@import" in text_of(style):
        raise Broken("the style is missing or reaches outside")
    viewport = [m for m in root.iter("meta") if m.get("name") == "viewport"]
    charset = [m for m in root.iter("meta") if m.get("charset", "").lower() == "utf-8"]
    if not viewport or not charset:
        raise Broken("no viewport or charset meta")

    header = root.find("body/div[@class='head']")
    bbs = header.find("p[@class='bbs']")
    facts = ["bbs\t" + (text_of(bbs)[: -len(" presents")] if bbs is not None else "")]
    facts.append("title\t" + text_of(header.find("h1")))
    holder = header.find("p[@class='holder']/strong")
    facts.append("holder\t" + (text_of(holder) if holder is not None else ""))
    foot = text_of(root.find("body/div[@class='foot']/p"))
    made = re.fullmatch(r"\d+ players?\. Made (\d{4}-\d\d-\d\d \d\d:\d\d)\.", foot)
    facts.append("made\t" + made.group(1))
    table = root.find("body/div[@role='main']/div/table")
    heads = [text_of(th) for th in table.iter("th")] if table is not None else []
    points = "Points" in heads
    facts.append("points\t" + ("yes" if points else "no"))
    if table is None:
        return facts
    for tr in table.find("tbody"):
        cells = list(tr)
        values = {heads[i]: cells[i] for i in range(len(cells))}
        facts.append("\t".join(["row", text_of(values["Position"]), text_of(values["Name"]),
                                text_of(values["Points"]) if points else "",
                                text_of(values["Challenged"]), text_of(values["Lost"]),
                                text_of(values["Last turn"])]))
    return facts


def json_facts(raw):
    def no_constants(name):
        raise Broken("non-standard number %s" % name)

    try:
        data = json.loads(raw.decode("utf-8"), parse_constant=no_constants)
    except (UnicodeDecodeError, ValueError) as e:
        raise Broken("not JSON: %s" % e)
    expected = {"bbs", "title", "title_holder", "points_in_effect", "made", "players"}
    if set(data) != expected:
        raise Broken("keys %s" % sorted(data))
    if not re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d", data["made"]):
        raise Broken("made %r" % data["made"])
    facts = ["bbs\t" + data["bbs"], "title\t" + data["title"],
             "holder\t" + (data["title_holder"] or ""),
             "made\t" + data["made"][:16].replace("T", " "),
             "points\t" + ("yes" if data["points_in_effect"] is True else "no")]
    keys = {"position", "name", "points", "times_challenged", "times_lost", "last_turn",
            "last_on"}
    for player in data["players"]:
        if set(player) != keys:
            raise Broken("player keys %s" % sorted(player))
        for key in ("position", "times_challenged", "times_lost"):
            if type(player[key]) is not int:
                raise Broken("%s is no number" % key)
        if data["points_in_effect"] != (type(player["points"]) is int):
            raise Broken("points %r" % player["points"])
        if player["last_turn"] is not None and not re.fullmatch(r"\d{4}-\d\d-\d\d",
                                                                player["last_turn"]):
            raise Broken("last_turn %r" % player["last_turn"])
        last = player["last_turn"] or (player["last_on"] if player["last_on"] else "not yet")
        facts.append("\t".join(["row", str(player["position"]), player["name"],
                                "" if player["points"] is None else str(player["points"]),
                                str(player["times_challenged"]), str(player["times_lost"]),
                                last]))
    return facts


def html_parser_complaints(path):
    if shutil.which("xmllint") is None:
        return ""
    run = subprocess.run(["xmllint", "--html", "--noout", path], capture_output=True, text=True)
    return run.stderr if run.returncode != 0 or run.stderr else ""


def read(path):
    with open(path, "rb") as f:
        return f.read()


def watch(path, stop):
    print("ready", flush=True)
    reads = whole = 0
    while True:
        stopping = os.path.exists(stop)
        try:
            raw = read(path)
        except FileNotFoundError:
            raw = None  # not written yet
        if raw is not None:
            reads += 1
            try:
                page_facts(raw)
                whole += 1
            except (Broken, AttributeError, KeyError, TypeError) as e:
                print("read %d of %d bytes is no whole page: %s" % (reads, len(raw), e),
                      file=sys.stderr)
        if stopping:
            break
        time.sleep(0.0005)
    print("reads %d whole %d" % (reads, whole))
    return 0 if reads == whole else 1


def main(argv):
    if len(argv) == 4 and argv[1] == "watch":
        return watch(argv[2], argv[3])
    if len(argv) != 3 or argv[1] not in ("page", "json"):
        print(__doc__, file=sys.stderr)
        return 2
    try:
        facts = (page_facts if argv[1] == "page" else json_facts)(read(argv[2]))
        complaints = html_parser_complaints(argv[2]) if argv[1] == "page" else ""
        if complaints:
            raise Broken("the HTML parser complains: " + complaints)
    except (Broken, AttributeError, KeyError, TypeError) as e:
        print("%s: %s" % (argv[2], e), file=sys.stderr)
        return 1
    sys.stdout.write("".join(line + "\n" for line in facts))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
