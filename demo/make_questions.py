#!/usr/bin/env python3
"""Writes the starter pack of questions, demo/questions/starter.txt, from the category files
beside it (every other *.txt there: arts.txt, geography.txt, ...).

Each file is in the text format vornutil's "Convert Question text file to Question file" loads:
a first line "COUNT,0", then one "QUESTION,ANSWER" line per question, every line ended by CR LF.
The pack takes the categories' questions in turn, one from each in the order of their file
names, so that callers meet a new subject every day; a category that has run out is passed over.

To add a question, add its line to its category's file (in capitals, no comma inside the
question or the answer) and run this again:
    python3 demo/make_questions.py
It also sets each category's first line to its count and its line ends to CR LF. The test
tests/demo/question_pack_test.cpp checks the questions and that starter.txt matches.
"""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
PACK = os.path.join(HERE, "questions")
STARTER = "starter.txt"


def read_questions(path):
    """The question lines of a pack file, behind its count line."""
    with open(path, "rb") as f:
        text = f.read().decode("ascii")
    lines = text.replace("\r\n", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines[1:]


def write_pack(path, questions):
    lines = ["%d,0" % len(questions)] + questions
    with open(path, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("ascii"))


def main():
    names = sorted(n for n in os.listdir(PACK) if n.endswith(".txt") and n != STARTER)
    categories = []
    for name in names:
        questions = read_questions(os.path.join(PACK, name))
        write_pack(os.path.join(PACK, name), questions)
        categories.append(questions)
    starter = []
    for turn in range(max(len(c) for c in categories)):
        starter += [c[turn] for c in categories if turn < len(c)]
    write_pack(os.path.join(PACK, STARTER), starter)
    print("%s: %d questions from %d categories" % (STARTER, len(starter), len(categories)))


if __name__ == "__main__":
    main()
