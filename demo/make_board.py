#!/usr/bin/env python3
"""Writes the demo board into demo/board: the door's own files in the board folder (the door's
current directory) and the BBS's exchange files in its system folder, demo/board/pcboard.

The generated files are committed; run this again only after changing what it writes.
    python3 demo/make_board.py
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
BOARD = os.path.join(HERE, "board")
SYSTEM = os.path.join(BOARD, "pcboard")

CRLF = b"\r\n"
ESC = "\x1b"

BBS_NAME = "Heronsgate BBS"
SYSOP_FIRST = "Marta"
SYSOP_LAST = "Quill"
NODE_TEXT = "1"


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def text_lines(lines):
    """CR LF text file; each character of a line is one byte of the PC character set."""
    out = b""
    for line in lines:
        out += line.encode("latin-1") + CRLF
    return out


def blank(text, width):
    """PCBoard's fixed-width field: blank padded, no length byte."""
    data = text.encode("latin-1")
    assert len(data) <= width, text
    return data + b" " * (width - len(data))


def pascal(text, width):
    """A length byte and room for `width` characters; the room behind the text is zeroed."""
    data = text.encode("latin-1")
    assert len(data) <= width, text
    return bytes([len(data)]) + data + bytes(width - len(data))


def int16(n):
    return struct.pack("<h", n)


def mbf_double(value):
    """8-byte Microsoft Binary Format real of a whole number: 55-bit mantissa with a hidden
    leading one, sign in the top bit of byte 6, exponent biased by 128 in byte 7."""
    if value == 0:
        return bytes(8)
    k = value.bit_length() - 1
    mantissa = (value << (55 - k)) & ((1 << 55) - 1)
    return mantissa.to_bytes(7, "little") + bytes([k + 129])


def put(record, offset, data):
    record[offset:offset + len(data)] = data


# ---------------------------------------------------------------------------------------------
# The configuration file, 22 lines in the door's fixed order.

CONFIG = [
    "INTERRUPT",            # serial driver
    BBS_NAME,
    SYSOP_FIRST,
    SYSOP_LAST,
    "",                     # reserved
    "VORN.USR",             # player file
    "PCBOARD\\BLT1",        # ladder bulletin (and BLT1G)
    "Y",                    # door log
    "3",                    # guesses
    "Y",                    # points in effect
    "3",                    # minutes to answer
    "Y",                    # Zell option
    "Y",                    # offer the answer after a loss
    "N",                    # question moves on after every turn
    "N",                    # keep challenge counts
    "Y",                    # top player may play for extra points
    "750",
    "Y",                    # wrong guesses lower the stake
    "250",
    "",                     # reserved
    "QUESTION.DAT",
    "NEW_QUES.DAT",
]

# ---------------------------------------------------------------------------------------------
# The question pool: upper case, no commas (they would not survive the utility's text
# conversion), questions of at most 60 characters and answers of at most 20.

QUESTIONS = [
    ("WHAT IS THE CAPITAL OF AUSTRALIA?", "CANBERRA"),
    ("HOW MANY LEGS DOES A SPIDER HAVE?", "8"),
    ("WHAT GAS DO PLANTS TAKE IN FROM THE AIR?", "CARBON DIOXIDE"),
    ("WHICH PLANET IS KNOWN AS THE RED PLANET?", "MARS"),
    ("WHAT IS THE LARGEST OCEAN ON EARTH?", "PACIFIC"),
    ("HOW MANY MINUTES ARE THERE IN ONE DAY?", "1440"),
    ("WHAT IS THE CHEMICAL SYMBOL FOR GOLD?", "AU"),
    ("WHO WROTE THE PLAY HAMLET?", "SHAKESPEARE"),
    ("WHAT IS THE HARDEST NATURAL SUBSTANCE?", "DIAMOND"),
    ("HOW MANY SIDES DOES A HEXAGON HAVE?", "6"),
    ("AT WHAT FAHRENHEIT TEMPERATURE DOES WATER FREEZE?", "32"),
    ("WHAT IS THE LARGEST ANIMAL THAT HAS EVER LIVED?", "BLUE WHALE"),
    ("WHAT IS THE LONGEST RIVER IN SOUTH AMERICA?", "AMAZON"),
    ("IN WHAT YEAR DID THE SECOND WORLD WAR END?", "1945"),
    ("WHAT COLOR DO YOU GET BY MIXING BLUE AND YELLOW?", "GREEN"),
    ("HOW MANY PLAYERS DOES A SOCCER TEAM HAVE ON THE FIELD?", "11"),
    ("WHAT IS THE SQUARE ROOT OF 144?", "12"),
    ("WHICH METAL IS LIQUID AT ROOM TEMPERATURE?", "MERCURY"),
    ("WHAT IS THE SMALLEST PRIME NUMBER?", "2"),
    ("WHO PAINTED THE MONA LISA? (LEONARDO ...)", "DA VINCI"),
    ("WHAT IS THE CAPITAL OF CANADA?", "OTTAWA"),
    ("HOW MANY STRINGS DOES A STANDARD GUITAR HAVE?", "6"),
    ("WHAT IS H2O BETTER KNOWN AS?", "WATER"),
    ("ON WHICH CONTINENT IS THE SAHARA DESERT?", "AFRICA"),
    ("HOW MANY DAYS ARE THERE IN A LEAP YEAR?", "366"),
    ("WHAT IS THE TALLEST MOUNTAIN ON EARTH?", "EVEREST"),
    ("WHICH INSTRUMENT HAS 88 KEYS?", "PIANO"),
    ("WHAT IS THE MAIN INGREDIENT OF GUACAMOLE?", "AVOCADO"),
    ("WHICH PLANET IS FAMOUS FOR ITS BRIGHT RINGS?", "SATURN"),
    ("HOW MANY BITS ARE THERE IN A BYTE?", "8"),
    ("WHAT DOES THE FIRST B IN BBS STAND FOR?", "BULLETIN"),
    ("WHAT IS THE CAPITAL OF JAPAN?", "TOKYO"),
    ("HOW MANY HEARTS DOES AN OCTOPUS HAVE?", "3"),
    ("AT HOW MANY DEGREES CELSIUS DOES WATER BOIL?", "100"),
    ("WHICH WHITE BIRD IS A SYMBOL OF PEACE?", "DOVE"),
    ("WHAT IS THE LARGEST PLANET OF OUR SOLAR SYSTEM?", "JUPITER"),
    ("WHAT WAS THE SURNAME OF THE FIRST MAN ON THE MOON?", "ARMSTRONG"),
    ("HOW MANY CONTINENTS ARE THERE?", "7"),
    ("WHAT IS THE CURRENCY OF THE UNITED KINGDOM?", "POUND"),
    ("WHICH ORGAN PUMPS BLOOD AROUND THE BODY?", "HEART"),
    ("WHAT IS 15 TIMES 15?", "225"),
    ("WHAT IS THE NAME OF OUR GALAXY?", "MILKY WAY"),
    ("WHICH GAME IS PLAYED WITH KINGS QUEENS ROOKS AND PAWNS?", "CHESS"),
    ("HOW MANY HOURS ARE THERE IN A WEEK?", "168"),
    ("WHAT IS THE CAPITAL OF ITALY?", "ROME"),
    ("WHAT DO WE CALL FROZEN WATER?", "ICE"),
    ("WHICH SEASON COMES AFTER WINTER?", "SPRING"),
    ("HOW MANY ZEROS ARE THERE IN ONE MILLION?", "6"),
    ("WHAT IS THE CHEMICAL SYMBOL FOR IRON?", "FE"),
    ("WHAT IS A SHAPE WITH THREE SIDES CALLED?", "TRIANGLE"),
    ("WHAT IS THE FASTEST LAND ANIMAL?", "CHEETAH"),
    ("IN WHICH COUNTRY ARE THE PYRAMIDS OF GIZA?", "EGYPT"),
    ("WHAT IS THE OPPOSITE OF NORTH?", "SOUTH"),
    ("HOW MANY WHEELS DOES A TRICYCLE HAVE?", "3"),
    ("WHAT IS 7 SQUARED?", "49"),
    ("WHICH ELEMENT HAS THE CHEMICAL SYMBOL O?", "OXYGEN"),
    ("WHAT SWEET FOOD DO BEES MAKE?", "HONEY"),
    ("WHAT IS THE CAPITAL OF FRANCE?", "PARIS"),
    ("HOW MANY CENTS ARE THERE IN A DOLLAR?", "100"),
    ("WHAT IS A YOUNG CAT CALLED?", "KITTEN"),
    ("WHAT IS ONE QUARTER WRITTEN AS A PERCENTAGE?", "25%"),
    ("WHICH SCIENTIST GAVE US E=MC2?", "EINSTEIN"),
    ("WHAT IS THE CHEMICAL FORMULA OF TABLE SALT?", "NACL"),
    ("WHAT NUMBER IS THE ROMAN NUMERAL XL?", "40"),
    ("WHICH US HOLIDAY FALLS ON THE 4TH OF JULY?", "INDEPENDENCE DAY"),
    ("WHAT DOES A THERMOMETER MEASURE?", "TEMPERATURE"),
]

# Contributions waiting for the sysop's merge: question, answer, contributor.
NEW_QUESTIONS = [
    ("WHAT IS THE BIGGEST CITY IN TURKEY?", "ISTANBUL", "DORA FENWICK"),
    ("HOW MANY PLANETS ORBIT OUR SUN?", "8", "SILAS THORNE"),
    ("WHAT IS THE BOILING POINT OF WATER IN FAHRENHEIT?", "212", "Sysop"),
]


def question_file():
    out = pascal(str(len(QUESTIONS)), 60) + pascal("0", 20)
    for question, answer in QUESTIONS:
        assert question == question.upper() and answer == answer.upper()
        assert "," not in question + answer
        out += pascal(question, 60) + pascal(answer, 20)
    return out


# ---------------------------------------------------------------------------------------------
# The ladder: a dozen players, in ladder order (by points, as the door saves them). The sysop is
# not on it yet, so a LOCAL visit enrols her at the bottom with three players to challenge.

PLAYERS = [
    # full name, first, last, last on, challenged, lost, lost on question, points, sex
    ("HARRIET OAKSHOTT", "HARRIET", "OAKSHOTT", "240113", 9, 2, 31, 14500, "F"),
    ("GIDEON MARLOWE", "GIDEON", "MARLOWE", "240112", 7, 3, 30, 11000, "M"),
    ("PRUDENCE ASHBY", "PRUDENCE", "ASHBY", "240114", 6, 2, 28, 9500, "F"),
    ("BARNABY COLE", "BARNABY", "COLE", "240110", 5, 3, 27, 8000, "M"),
    ("DORA FENWICK", "DORA", "FENWICK", "240114", 4, 1, 25, 6500, "F"),
    ("SILAS THORNE", "SILAS", "THORNE", "240111", 4, 2, 29, 5000, "M"),
    ("EDWIN HOLLOWAY", "EDWIN", "HOLLOWAY", "240109", 3, 2, 24, 4000, "M"),
    ("WINIFRED LARCH", "WINIFRED", "LARCH", "240108", 2, 1, 21, 3000, "F"),
    ("CASPAR DUNMORE", "CASPAR", "DUNMORE", "240105", 2, 1, 18, 2000, "M"),
    ("ISOLDE PEVERELL", "ISOLDE", "PEVERELL", "240103", 1, 0, 0, 1500, "F"),
    ("JASPER KNOWLES", "JASPER", "KNOWLES", "231230", 1, 1, 12, 500, "M"),
    ("MABEL TREGARTHEN", "MABEL", "TREGARTHEN", "", 0, 0, 0, 0, " "),
]


def player_file():
    out = b""
    for position, p in enumerate(PLAYERS, start=1):
        full, first, last, last_on, challenged, lost, lost_on, points, sex = p
        out += (pascal(last, 15) + pascal(first, 15) + pascal(full, 30) + pascal(last_on, 6) +
                int16(position) + int16(challenged) + int16(lost) + int16(lost_on) +
                struct.pack("<i", points) + sex.encode())
    return out


# ---------------------------------------------------------------------------------------------
# The BBS's USERS file: 400-byte records; record 1 is the sysop (LOCAL visits use it), record 2
# the remote caller of PCBOARD.SYS. Every player of the ladder is a user of the board but
# MABEL TREGARTHEN, who has left it: the utility's "Verify users file" finds her gone.

USERS = [
    dict(name="MARTA QUILL", city="HERONSGATE", password="WADER", phone_a="316-555-0100",
         phone_b="316-555-0101", last_on="240114", time_on="21:10", level=110, times_on=812,
         page=23, uploads=214, downloads=96, comment1="Sysop", comment2="Keeper of the ladder",
         today=35, expiry="000000", expired_level=0, conference=2,
         down_bytes=3_145_728, up_bytes=11_534_336, flags=0x05, conf=0, scratch=1),
    dict(name="EDWIN HOLLOWAY", city="GREYHAVEN", password="KESTREL", phone_a="316-555-0177",
         phone_b="316-555-0178", last_on="240109", time_on="19:02", level=20, times_on=57,
         page=23, uploads=4, downloads=31, comment1="Plays the ladder nightly",
         comment2="", today=0, expiry="000000", expired_level=0, conference=0,
         down_bytes=1_572_864, up_bytes=98_304, flags=0x04, conf=0, scratch=2),
    dict(name="DORA FENWICK", city="TILBURY HEATH", password="MOTH", phone_a="316-555-0123",
         phone_b="", last_on="240114", time_on="18:02", level=30, times_on=140, page=24,
         uploads=12, downloads=44, comment1="Co-sysop", comment2="Question writer",
         today=14, expiry="000000", expired_level=0, conference=1,
         down_bytes=2_359_296, up_bytes=409_600, flags=0x00, conf=1, scratch=3),
    dict(name="SILAS THORNE", city="MARROWBY", password="FLINT", phone_a="316-555-0190",
         phone_b="316-555-0191", last_on="240111", time_on="22:45", level=20, times_on=33,
         page=0, uploads=0, downloads=9, comment1="", comment2="", today=0, expiry="000000",
         expired_level=0, conference=0, down_bytes=262_144, up_bytes=0, flags=0x00, conf=0,
         scratch=4),
    dict(name="JASPER KNOWLES", city="OLD WICKEN", password="SPARROW", phone_a="316-555-0155",
         phone_b="", last_on="231230", time_on="20:31", level=20, times_on=8, page=23,
         uploads=1, downloads=5, comment1="Subscription lapsed", comment2="", today=0,
         expiry="231201", expired_level=10, conference=0, down_bytes=81_920, up_bytes=2_048,
         flags=0x00, conf=0, scratch=5),
]


def ladder_user(name, city, password, phone, last_on, time_on, times_on, scratch):
    """A caller who plays the ladder now and then: an ordinary level, few files."""
    return dict(name=name, city=city, password=password, phone_a=phone, phone_b="",
                last_on=last_on, time_on=time_on, level=20, times_on=times_on, page=23,
                uploads=0, downloads=3, comment1="", comment2="", today=0, expiry="000000",
                expired_level=0, conference=0, down_bytes=196_608, up_bytes=0, flags=0x00,
                conf=0, scratch=scratch)


USERS += [
    ladder_user("HARRIET OAKSHOTT", "FERNLEIGH", "LAPWING", "316-555-0131", "240113", "20:14",
                96, 6),
    ladder_user("GIDEON MARLOWE", "GREYHAVEN", "ANVIL", "316-555-0142", "240112", "21:37", 71,
                7),
    ladder_user("PRUDENCE ASHBY", "TILBURY HEATH", "QUINCE", "316-555-0108", "240114", "17:26",
                64, 8),
    ladder_user("BARNABY COLE", "MARROWBY", "BARGE", "316-555-0163", "240110", "23:05", 52, 9),
    ladder_user("WINIFRED LARCH", "OLD WICKEN", "HEDGEROW", "316-555-0119", "240108", "19:48",
                30, 10),
    ladder_user("CASPAR DUNMORE", "FERNLEIGH", "TANKARD", "316-555-0184", "240105", "22:12", 25,
                11),
    ladder_user("ISOLDE PEVERELL", "HERONSGATE", "LANTERN", "316-555-0126", "240103", "18:55",
                12, 12),
]
LEFT_THE_BOARD = "MABEL TREGARTHEN"
assert all(u["name"] != LEFT_THE_BOARD for u in USERS)


def user_record(u):
    r = bytearray(400)
    put(r, 0, blank(u["name"], 25))
    put(r, 25, blank(u["city"], 24))
    put(r, 49, blank(u["password"], 12))
    put(r, 61, blank(u["phone_a"], 13))
    put(r, 74, blank(u["phone_b"], 13))
    put(r, 87, blank(u["last_on"], 6))
    put(r, 93, blank(u["time_on"], 5))
    r[107] = u["level"]
    put(r, 108, int16(u["times_on"]))
    r[110] = u["page"]
    put(r, 111, int16(u["uploads"]))
    put(r, 113, int16(u["downloads"]))
    put(r, 123, blank(u["comment1"], 30))
    put(r, 153, blank(u["comment2"], 30))
    put(r, 183, int16(u["today"]))
    put(r, 185, blank(u["expiry"], 6))
    r[191] = u["expired_level"]
    r[192] = u["conference"]
    put(r, 208, mbf_double(u["down_bytes"]))
    put(r, 216, mbf_double(u["up_bytes"]))
    r[392] = u["flags"]
    r[393] = u["conf"]
    r[394] = u["scratch"]
    return bytes(r)


def user_index_files():
    """PCBoard's users index, one file per initial: "pcbndx." and the capital letter, 27-byte
    records of the USERS record number and the name (25 characters, blank padded), in name
    order. {file name: bytes}"""
    files = {}
    for number, u in sorted(enumerate(USERS, start=1), key=lambda entry: entry[1]["name"]):
        name = "pcbndx." + u["name"][0]
        files[name] = files.get(name, b"") + int16(number) + blank(u["name"], 25)
    return files


def pcboard_sys():
    """Edwin Holloway on node 1 at 9600. He logged on at midnight with the whole day allowed, so
    the demo runs at any hour without the door's time limit cutting the visit short."""
    r = bytearray(b" " * 128)
    put(r, 0, b"-1")          # Display
    put(r, 2, b" 0")          # Printer
    put(r, 4, b" 0")          # PageBell
    put(r, 6, b"-1")          # CallerAlarm
    r[8:9] = b" "             # SysopNext
    put(r, 9, b" 0")          # SpeedFlag
    r[11:12] = b"Y"           # Graphics
    put(r, 13, blank("19200", 5))
    put(r, 18, blank("9600", 5))
    put(r, 23, int16(2))      # USERS record of the caller
    put(r, 25, blank("EDWIN", 15))
    put(r, 52, int16(0))      # LogonMinute
    put(r, 54, int16(0))      # AddMinutesA
    put(r, 56, blank("00:00", 5))
    put(r, 61, int16(1440))   # MinutesAllowed
    r[65] = 0                 # Conference
    put(r, 76, int16(0))      # AddMinutesB
    put(r, 78, int16(0))      # CreditMinutes
    put(r, 80, blank("", 4))  # Language
    put(r, 84, blank("EDWIN HOLLOWAY", 25))
    put(r, 109, int16(1440))  # MinutesLeft
    return bytes(r)


def pcboard_dat():
    """One value per line; the lines the door does not read are left empty (never starting with
    "#", which the reader would pass over without counting)."""
    lines = [""] * 150
    values = {
        1: "PCBoard Setup File v14.5 - " + BBS_NAME,  # "14" at characters 21-22
        2: (SYSOP_FIRST + " " + SYSOP_LAST).upper(),
        5: "-1",                     # LOCAL visits have graphics
        29: "pcboard\\USERS",
        30: "pcboard\\CALLER",       # node text appended: CALLER1
        41: "pcboard\\NODESTAT.DAT",
        52: "COM1",
        56: "ATH1",
        57: "-1",                    # no CTS wait
        61: " 0",
        71: " 0",
        78: " 0",
        81: "-1",                    # expiry lowers the security level
        89: "5",                     # keyboard time-out, minutes
        90: "-1",                    # multi-node
        91: NODE_TEXT,
        96: "ZIP",
        97: "Hang on, I am looking into it.",
        98: "Your sysop is here - press Enter to go on.",
        99: "Thanks for playing the ladder!",
        100: "Please keep it friendly.",
        110: "40",
        111: "0;37",
        112: " 0",                   # no scheduled event
        113: "03:00",
        114: "5",
        116: " 0",
        119: "1",
    }
    for number, value in values.items():
        lines[number - 1] = value
    return text_lines(lines)


def caller_log():
    stars = "*" * 62
    entries = [
        stars,
        "01-14-24 (18:02) (1) DORA FENWICK (TILBURY HEATH) at 2400",
        "      Opened door BRIMWOLD",
        "      Minutes Used: 14",
        "01-14-24 (18:16) (1) DORA FENWICK Off Normally",
        stars,
        "01-14-24 (21:10) (1) MARTA QUILL (HERONSGATE) Local",
        "      Minutes Used: 35",
        "01-14-24 (21:45) (1) MARTA QUILL Off Normally",
        stars,
        "01-15-24 (00:00) (1) EDWIN HOLLOWAY (GREYHAVEN) at 9600",
        "      Opened door BRIMWOLD",
    ]
    for e in entries:
        assert len(e) <= 62, e
    return text_lines(e.ljust(62) for e in entries)


def node_status():
    def record(letter, node, name, city):
        return letter.encode() + b" " + blank(node, 2) + blank(name, 25) + blank(city, 24)
    return (record("D", "1", "EDWIN HOLLOWAY", "GREYHAVEN") +
            record("A", "2", "DORA FENWICK", "TILBURY HEATH") +
            record(" ", "3", "", "") +
            record("T", "4", "SILAS THORNE", "MARROWBY") +
            record(" ", "", "", ""))   # an unused slot: skipped in the node list


# ---------------------------------------------------------------------------------------------
# Display files.

def sgr(code):
    return ESC + "[" + code + "m"


HELP_COMMON_TOP = [
    "",
    sgr("1;33") + "  Welcome to the ladder, " + sgr("1;37") + "$FIRST$" + sgr("1;33") + "!",
    "",
    sgr("1;36") + "  Every player holds a rung on a ladder of up to 400 players. Whoever stands",
    sgr("1;36") + "  in position 1 holds the title: " + sgr("1;37") + "Brimwold" + sgr("1;36") +
    " (or " + sgr("1;37") + "Larkmere" + sgr("1;36") + ", when a lady holds it",
    sgr("1;36") + "  and the sysop lets the ladies have a title of their own).",
    "",
    sgr("1;32") + "  Once a day you may challenge one of the players just above you - one of",
    sgr("1;32") + "  the three directly above, or positions 26 to 28 while you are further down.",
    "",
    sgr("1;35") + "  The challenge is the question of the day. You see the shape of its answer:",
    sgr("1;37") + "      *" + sgr("1;35") + " stands for a letter, " + sgr("1;37") + "N" +
    sgr("1;35") + " for a digit, everything else shows as it is.",
    sgr("1;35") + "  Type the whole answer. After a wrong guess every character you placed",
    sgr("1;35") + "  correctly is shown, so each guess can help the next. The sysop sets how",
    sgr("1;35") + "  many guesses and how many minutes you get.",
    "",
]

HELP_POINTS = [
    sgr("1;33") + "  Points are in effect:",
    sgr("1;37") + "    - the three positions you can challenge are worth " + sgr("1;32") +
    "2500, 2000 and 1500",
    sgr("1;37") + "      points (the one furthest up is worth the most);",
    sgr("1;37") + "    - answer correctly and you win the points and trade places;",
    sgr("1;37") + "    - fail and the player you challenged gets " + sgr("1;31") + "500" +
    sgr("1;37") + " points;",
    sgr("1;37") + "    - the ladder is ordered by points after every turn;",
    sgr("1;37") + "    - the sysop may let each wrong guess lower the points you play for,",
    sgr("1;37") + "      and may let the player on top play the question for extra points.",
    sgr("1;37") + "  The point standings are offered to you at the end of your visit.",
    "",
]

HELP_POSITIONS = [
    sgr("1;33") + "  Answer correctly and you trade places with the player you challenged.",
    sgr("1;33") + "  Fail and you both stay where you are - try again tomorrow!",
    "",
]

HELP_COMMON_BOTTOM = [
    sgr("1;36") + "  Before you leave you may enter a question of your own (up to 60 characters,",
    sgr("1;36") + "  with an answer of up to 20). $SYSOP$ reads them and adds the good ones.",
    "",
    sgr("1;31") + "  Good luck, and mind the rungs!" + sgr("0"),
]


def help_file(points):
    body = HELP_COMMON_TOP + (HELP_POINTS if points else HELP_POSITIONS) + HELP_COMMON_BOTTOM
    return text_lines(body)


def tslchat():
    return text_lines([
        "",
        sgr("1;33") + "  " + "\xcd" * 74,
        sgr("1;37") + "    $SYSOP$ has broken in for a chat, $FIRST$. Go ahead and type!",
        sgr("1;33") + "  " + "\xcd" * 74 + sgr("0"),
        "",
    ])


def tslcolor():
    return text_lines([
        "Brimwold colour table: lines 2 to 9 hold slots 1 to 8",
        "1;31", "1;32", "1;33", "1;34", "1;35", "1;36", "1;37", "0",
    ])


# Block letters for the title art, six rows high; '#' is a solid block.
FONT = {
    "A": [" #### ", "##  ##", "##  ##", "######", "##  ##", "##  ##"],
    "B": ["##### ", "##  ##", "##### ", "##  ##", "##  ##", "##### "],
    "D": ["##### ", "##  ##", "##  ##", "##  ##", "##  ##", "##### "],
    "E": ["######", "##    ", "##### ", "##    ", "##    ", "######"],
    "I": ["######", "  ##  ", "  ##  ", "  ##  ", "  ##  ", "######"],
    "K": ["##  ##", "## ## ", "####  ", "## ## ", "##  ##", "##  ##"],
    "L": ["##    ", "##    ", "##    ", "##    ", "##    ", "######"],
    "M": ["##   ##", "### ###", "## # ##", "##   ##", "##   ##", "##   ##"],
    "O": [" #### ", "##  ##", "##  ##", "##  ##", "##  ##", " #### "],
    "R": ["##### ", "##  ##", "##### ", "## ## ", "##  ##", "##  ##"],
    "W": ["##   ##", "##   ##", "##   ##", "## # ##", "### ###", "##   ##"],
}

BLOCK = "\xdb"
SHADE = "\xb1"
WIDTH = 79


def word_pixels(word):
    rows = ["" for _ in range(6)]
    for i, letter in enumerate(word):
        for r in range(6):
            rows[r] += ("  " if i else "") + FONT[letter][r]
    return rows


def centred(visible_width):
    return " " * ((WIDTH - visible_width) // 2)


def art_line(cells):
    """cells: (colour, character) pairs; a colour escape is sent only when it changes."""
    out, current = "", None
    for colour, ch in cells:
        if ch != " " and colour != current:
            out += sgr(colour)
            current = colour
        out += ch
    return out.rstrip(" ") + sgr("0")


def title_art(word, row_colours, trim, tagline):
    pixels = word_pixels(word)
    width = len(pixels[0]) + 1          # one more column for the shadow
    pad = centred(width)
    lit = lambda r, c: 0 <= r < 6 and 0 <= c < len(pixels[r]) and pixels[r][c] == "#"
    lines = []

    crown = ["\xdc   \xdc   \xdc", "\xdb\xdc\xdb\xdc\xdb\xdc\xdb\xdc\xdb"]
    for row in crown:
        lines.append(art_line([(trim, ch) for ch in centred(len(row)) + row]))
    lines.append(art_line([(trim, ch) for ch in centred(width) + "\xdc" * width]))
    for r in range(7):
        cells = [(trim, " ")] * len(pad)
        for c in range(width):
            if lit(r, c):
                cells.append((row_colours[r], BLOCK))
            elif lit(r - 1, c - 1):
                cells.append(("1;30", SHADE))
            else:
                cells.append((trim, " "))
        lines.append(art_line(cells))
    lines.append(art_line([(trim, ch) for ch in centred(width) + "\xdf" * width]))
    lines.append(art_line([(trim, ch) for ch in centred(len(tagline)) + tagline]))
    return text_lines(lines)


def main():
    os.makedirs(SYSTEM, exist_ok=True)
    write(os.path.join(BOARD, "VORN.CNF"), text_lines(CONFIG))
    write(os.path.join(BOARD, "QUESTION.DAT"), question_file())
    write(os.path.join(BOARD, "NEW_QUES.DAT"),
          text_lines(",".join(q) for q in NEW_QUESTIONS))
    write(os.path.join(BOARD, "VORN.USR"), player_file())
    write(os.path.join(BOARD, "vornp.hlp"), help_file(points=True))
    write(os.path.join(BOARD, "vorn.hlp"), help_file(points=False))
    write(os.path.join(BOARD, "bwd.dat"),
          title_art("BRIMWOLD", ["1;33", "1;33", "0;33", "0;33", "1;31", "0;31", "0;31"],
                    "1;33", "~  climb the ladder - take the crown  ~"))
    write(os.path.join(BOARD, "lkm.dat"),
          title_art("LARKMERE", ["1;35", "1;35", "0;35", "0;35", "1;34", "0;34", "0;34"],
                    "1;36", "~  the lady of the ladder holds the crown  ~"))
    write(os.path.join(BOARD, "TSLCHAT"), tslchat())
    write(os.path.join(BOARD, "Tslcolor"), tslcolor())

    write(os.path.join(SYSTEM, "PCBOARD.DAT"), pcboard_dat())
    write(os.path.join(SYSTEM, "PCBOARD.SYS"), pcboard_sys())
    write(os.path.join(SYSTEM, "USERS"), b"".join(user_record(u) for u in USERS))
    for name, data in user_index_files().items():
        write(os.path.join(SYSTEM, name), data)
    write(os.path.join(SYSTEM, "CALLER" + NODE_TEXT), caller_log())
    write(os.path.join(SYSTEM, "NODESTAT.DAT"), node_status())


if __name__ == "__main__":
    main()
