#!/usr/bin/env python3
"""Writes the seed corpus of each fuzz target into tests/fuzz/<target>/.

The targets read their input with libFuzzer's FuzzedDataProvider: byte strings from the
front, numbers and choices from the back (the last byte first). Each encoder here lays out
real terminal input that way. Seeds are named seed-*; inputs that once found a fault are
kept beside them as regression-* and are never rewritten by this script.
"""
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
ESC = b"\x1b"
CSI = ESC + b"["
SS3 = ESC + b"O"
OSC = ESC + b"]"
DCS = ESC + b"P"
ST = ESC + b"\\"
BEL = b"\x07"


def write(target, name, data):
    folder = HERE / target
    folder.mkdir(exist_ok=True)
    (folder / f"seed-{name}").write_bytes(data)


# key_decoder: a setup byte (bit 0: Latin-1 typing; bits 1-2: 0 none, 1 xterm, 2 rxvt,
# 3 Linux console terminfo keys), then per read its length (0-64) and whether the Esc wait
# runs out after it.
def key_stream(reads, setup=0):
    front, back = b"", [setup]
    for chunk, timed_out in reads:
        front += chunk
        back += [len(chunk), 1 if timed_out else 0]
    return front + bytes(reversed(back))


def one_read(data, setup=0):
    return key_stream([(data, True)], setup)


def sgr(button, column, row, release=False):
    return CSI + b"<%d;%d;%d%s" % (button, column, row, b"m" if release else b"M")


def x10(button, column, row):
    return CSI + b"M" + bytes([32 + button, 32 + column, 32 + row])


def key_seeds():
    xterm = 2  # setup bits 1-2 = 1
    rxvt = 4
    linux = 6
    seeds = {
        "xterm-arrows": (CSI + b"A" + CSI + b"B" + CSI + b"C" + CSI + b"D", xterm),
        "xterm-app-arrows": (SS3 + b"A" + SS3 + b"B" + SS3 + b"C" + SS3 + b"D", xterm),
        "xterm-f1-f4": (SS3 + b"P" + SS3 + b"Q" + SS3 + b"R" + SS3 + b"S", xterm),
        "xterm-f5-f12": (b"".join(CSI + b"%d~" % n for n in (15, 17, 18, 19, 20, 21, 23, 24)), xterm),
        "xterm-modified": (CSI + b"1;5A" + CSI + b"1;2P" + CSI + b"3;5~" + CSI + b"1;3D" + CSI + b"5;7~", xterm),
        "xterm-home-end": (CSI + b"H" + CSI + b"F" + CSI + b"1~" + CSI + b"4~" + CSI + b"2~" + CSI + b"3~", xterm),
        "old-xterm-modifier": (SS3 + b"5P" + SS3 + b"1;5P", xterm),
        "shift-tab": (CSI + b"Z", xterm),
        "rxvt-keys": (CSI + b"11~" + CSI + b"7~" + CSI + b"8~" + CSI + b"2$" + CSI + b"3^" + CSI + b"5@", rxvt),
        "rxvt-shift-ctrl-arrows": (CSI + b"a" + CSI + b"b" + SS3 + b"a" + SS3 + b"d", rxvt),
        "rxvt-alt-arrows": (ESC + CSI + b"A" + ESC + SS3 + b"B" + ESC + CSI + b"11~", rxvt),
        "rxvt-f13-f20": (b"".join(CSI + b"%d~" % n for n in (25, 26, 28, 29, 31, 32, 33, 34)), rxvt),
        "linux-function-keys": (b"".join(CSI + b"[" + bytes([c]) for c in b"ABCDE"), linux),
        "linux-keys": (CSI + b"1~" + CSI + b"4~" + CSI + b"5~" + CSI + b"6~" + ESC + b"\t", linux),
        "tmux-keys": (SS3 + b"A" + CSI + b"1~" + CSI + b"4~" + CSI + b"1;5C", 0),
        "keypad": (SS3 + b"M" + SS3 + b"j" + SS3 + b"k" + SS3 + b"p" + SS3 + b"y" + SS3 + b"X", xterm),
        "alt-letters": (ESC + b"x" + ESC + b"X" + ESC + b"f" + ESC + b"1" + ESC + b"=" + ESC + b"\r", 0),
        "alt-backspace": (ESC + b"\x7f" + ESC + b"\x08", 0),
        "controls": (bytes(range(0, 32)).replace(ESC, b"") + b"\x7f", 0),
        "printable": (bytes(range(32, 127)), 0),
        "utf8-text": ("Grüße, ½ ± ° ñ ÿ é ┌─┐│└┘ ░▒▓ █ ☺ ♥ € 中".encode(), 0),
        "utf8-invalid": (b"\xc3\x28\xa0\xa1\xe2\x28\xa1\xf0\x28\x8c\xbc\xc0\xaf\xed\xa0\x80\xf5\x80\x80\x80", 0),
        "latin1-text": ("Grüße ½ ñ ÿ".encode("latin-1"), 1),
        "alt-utf8": (ESC + "é".encode() + ESC + "ü".encode(), 0),
        "sgr-mouse": (sgr(0, 10, 5) + sgr(32, 11, 5) + sgr(0, 12, 5, True) + sgr(2, 80, 25) + sgr(2, 80, 25, True), xterm),
        "sgr-mouse-wheel": (sgr(64, 1, 1) + sgr(65, 1, 1) + sgr(1, 300, 200) + sgr(35, 0, 0), xterm),
        "x10-mouse": (x10(0, 10, 5) + x10(3, 10, 5) + x10(32, 11, 6), xterm),
        "paste-burst": (b"The quick brown fox\r" * 3 + CSI + b"A" + b"q" * 20, 0),
        "unknown-sequences": (CSI + b"?1;2c" + CSI + b"200~" + CSI + b"0n" + ESC + b"]0;title\x07" + CSI + b"999~", xterm),
        "double-escape": (ESC + ESC + ESC + b"x", 0),
        "osc-titles": (OSC + b"0;exit" + BEL + OSC + b"2;title e" + ST + b"a", xterm),
        "osc-clipboard": (OSC + b"52;c;MTIzNDU=" + BEL + OSC + b"11;rgb:0000/0000/0000" + ST, xterm),
        "osc-utf8-title": (OSC + "0;Grüße ✜".encode() + BEL + b"1", 0),
        "dcs-replies": (DCS + b"1$r0;1m" + ST + DCS + b"1+r544e=787465726d" + ST + DCS + b"q\x07x" + ST, xterm),
        "apc-pm-sos": (ESC + b"_Gi=1;OK" + ST + ESC + b"^note 1" + ST + ESC + b"Xany 1" + ST, 0),
        "malformed-csi": (CSI + b"<-1;-5;-7M" + CSI + b"1 5A" + CSI + b"?1;2$y" + CSI + b"8;25;80t" + CSI + b"1;5\x18" + CSI + b"97;5u", xterm),
        "long-csi-reply": (CSI + b"?64;1;2;6;9;15;16;17;18;21;22;28c" + b"q", xterm),
        "strings-ended-by-esc": (OSC + b"0;12" + CSI + b"A" + OSC + b"0;x\x18" + ESC + b"X" + CSI + b"B" + ESC + b"]" + ST, 0),
        "c1-latin1": (b"\x9bA\x9b1;5D\x8fP\x9d0;t\xe9\x9c\x90q" + ST + OSC + b"0;t\x9cz\x9d0;\x9bA", 1),
    }
    for name, (data, setup) in seeds.items():
        write("key_decoder", name, one_read(data, setup))
    # Sequences split over reads, and Esc timing.
    write("key_decoder", "lone-esc", key_stream([(ESC, True), (b"x", False)]))
    write("key_decoder", "esc-then-key-in-time", key_stream([(ESC, False), (b"x", False)]))
    write("key_decoder", "split-csi", key_stream([(ESC, False), (b"[", False), (b"1;5", False), (b"A", True)], xterm))
    write("key_decoder", "split-csi-timed-out", key_stream([(CSI + b"1;", True), (b"5A", True)], xterm))
    write("key_decoder", "split-utf8", key_stream([(b"\xc3", False), (b"\xbc", False), (b"\xe2\x94", True), (b"\x80", True)]))
    write("key_decoder", "split-sgr-mouse", key_stream([(CSI + b"<0;1", False), (b"0;5M", False), (CSI + b"<0;10;5", True), (b"m", True)], xterm))
    write("key_decoder", "split-ss3", key_stream([(SS3, False), (b"P", True), (SS3, True)], xterm))
    write("key_decoder", "terminfo-prefix", key_stream([(CSI + b"1", False), (b";5A", False), (CSI + b"1", True)], linux))
    write("key_decoder", "split-osc", key_stream([(OSC + b"52;c;" + b"A" * 50, False), (b"B" * 64, False), (b"C" + BEL + b"z", True)], xterm))
    write("key_decoder", "split-st", key_stream([(OSC + b"0;title" + ESC, False), (b"\\z", True)], xterm))
    write("key_decoder", "unfinished-osc-timed-out", key_stream([(OSC + b"0;tit", True), (b"le" + BEL + b"x", True)]))
    write("key_decoder", "alt-shift-x-alone", key_stream([(ESC + b"X", False), (b"y" + ST, True)]))
    write("key_decoder", "split-c1-string", key_stream([(b"\x9d0;", False), (b"\xe9" * 40, False), (b"\x9cq", True)], 1))


# mouse_reports: per step a byte from the back: bits 0-2 = 0-3 a read of (byte >> 3) bytes
# from the front, 4 the Esc wait runs out, 5 the presses of button (byte >> 3) & 1 are taken,
# 6 show (bit 3 set) or hide the pointer, 7 the driver's reset.
def mouse_steps(steps):
    front, back = b"", []
    for step in steps:
        if isinstance(step, bytes):
            for start in range(0, len(step), 31):
                piece = step[start:start + 31]
                front += piece
                back.append(len(piece) << 3)
        else:
            back.append(step)
    return front + bytes(reversed(back))


TIME_OUT, LEFT_PRESSES, RIGHT_PRESSES, SHOW, HIDE, RESET = 4, 5, 5 | 8, 6 | 8, 6, 7


def mouse_seeds():
    seeds = {
        "click": [sgr(0, 10, 5), sgr(0, 10, 5, True), LEFT_PRESSES],
        "double-click": [sgr(0, 10, 5) + sgr(0, 10, 5, True) + sgr(0, 10, 5) + sgr(0, 10, 5, True), LEFT_PRESSES],
        "drag": [sgr(0, 10, 5), sgr(32, 11, 5) + sgr(32, 12, 6) + sgr(32, 13, 7), sgr(0, 13, 7, True), LEFT_PRESSES],
        "drag-without-press": [sgr(32, 40, 12), LEFT_PRESSES, sgr(3, 40, 12, True)],
        "right-click": [sgr(2, 80, 25), sgr(2, 80, 25, True), RIGHT_PRESSES],
        "middle": [sgr(1, 1, 1), sgr(33, 2, 2), sgr(1, 2, 2, True)],
        "motion-no-button": [sgr(35, 5, 5) + sgr(35, 79, 24)],
        "out-of-page": [sgr(0, 0, 0) + sgr(0, 81, 26) + sgr(0, 99999, 99999) + sgr(0, 2000000000, 1), LEFT_PRESSES],
        "wheel": [sgr(64, 10, 10) + sgr(65, 10, 10) + sgr(66, 1, 1), LEFT_PRESSES],
        "lost-release": [sgr(0, 3, 3) + sgr(2, 4, 4), sgr(0, 4, 4, True), LEFT_PRESSES, RIGHT_PRESSES],
        "x10": [x10(0, 10, 5) + x10(3, 10, 5), LEFT_PRESSES, x10(2, 80, 25) + x10(3, 80, 25), RIGHT_PRESSES],
        "split-report": [CSI + b"<0;1", b"0;5M", TIME_OUT, CSI + b"<0;10;5", TIME_OUT, b"m", LEFT_PRESSES],
        "keys-between": [b"a" + sgr(0, 2, 2) + CSI + b"A" + sgr(0, 2, 2, True) + b"\r", LEFT_PRESSES],
        "pointer": [SHOW, HIDE, HIDE, SHOW, SHOW, SHOW, sgr(0, 1, 1), RESET, LEFT_PRESSES],
        "reset-while-held": [sgr(0, 7, 7), RESET, sgr(32, 8, 8), LEFT_PRESSES, sgr(0, 8, 8, True)],
        "malformed": [CSI + b"<0;10M" + CSI + b"<;;M" + CSI + b"<0;1;2;3M" + CSI + b"<0;1;2X", LEFT_PRESSES],
        "malformed-numbers": [CSI + b"<-1;-5;-7M" + CSI + b"<0;-5;7m" + sgr(0, 65536, 1) + CSI + b"<256;1;1M" + x10(0, -16, 5), LEFT_PRESSES],
        "strings-between": [sgr(0, 2, 2) + OSC + b"52;c;MTIz" + BEL + sgr(0, 2, 2, True), DCS + b"1$r0m" + ST + sgr(2, 9, 9), LEFT_PRESSES, RIGHT_PRESSES],
    }
    for name, steps in seeds.items():
        write("mouse_reports", name, mouse_steps(steps))


# cp437_text: everything from the back: setup (bits 0-1: UTF-8, Latin-1, ASCII, vt220;
# bit 2: the terminal already shows the blank page), the cursor's row, column and
# visibility, then per round the number of writes (two bytes) and per write the cell (two
# bytes), character and attribute; code points (four bytes each) at the end.
def cp437_page(setup, writes_per_round, code_points=(), cursor=(25, 80, 1)):
    consumed = [setup, cursor[0], cursor[1], cursor[2]]
    for writes in writes_per_round:
        consumed += [len(writes) >> 8, len(writes) & 255]
        for cell, character, attribute in writes:
            consumed += [cell >> 8, cell & 255, character, attribute]
    for code_point in code_points:
        consumed += list(code_point.to_bytes(4, "big"))
    return bytes(reversed(consumed))


def framed_window(top, left, bottom, right, attribute):
    writes = []
    for row in range(top, bottom + 1):
        for column in range(left, right + 1):
            if row in (top, bottom) and column in (left, right):
                character = {(top, left): 0xC9, (top, right): 0xBB, (bottom, left): 0xC8}.get((row, column), 0xBC)
            elif row in (top, bottom):
                character = 0xCD
            elif column in (left, right):
                character = 0xBA
            else:
                character = 0x20
            writes.append(((row - 1) * 80 + column - 1, character, attribute))
    return writes


def cp437_seeds():
    every_byte = [(cell, cell, 0x07 + cell % 0x70) for cell in range(256)]
    shades = [(cell, 0xB0 + cell % 3, 0x1F) for cell in range(80, 160)]
    menu_bar = [(column, ord(c), 0x70) for column, c in enumerate("  File  Test  Options  Help")]
    window = framed_window(8, 20, 14, 60, 0x4F)
    for kind in range(4):
        for known in (0, 4):
            setup = kind | known
            write("cp437_text", f"every-byte-{kind}-{known}", cp437_page(setup, [every_byte]))
            write("cp437_text", f"desktop-{kind}-{known}", cp437_page(setup, [shades + menu_bar, window, [(c, 0x20, 0x07) for c, _, _ in window]]))
    write("cp437_text", "code-points", cp437_page(0, [[]], [0x263A, 0x2591, 0xDF, 0x3B2, 0xB5, 0xA0, 0x20AC, 0x10FFFF, 0xD800]))
    write("cp437_text", "hidden-cursor", cp437_page(4, [[(0, 0xDB, 0x8F)]], cursor=(0, 0, 0)))


# question_loader and deck_check: the input is the file itself.
EXAMPLES = HERE.parent.parent / "examples"


def write_question_file(name, data):
    for target in ("question_loader", "deck_check"):
        write(target, name, data)


def question_seeds():
    for example in sorted(EXAMPLES.glob("*.xel")):
        data = example.read_bytes()
        write_question_file(f"example-{example.stem}", data)
        # The same file in the other encoding (where it is not plain ASCII): code page 437 for
        # a UTF-8 sample, UTF-8 for the one kept in code page 437; and with bare line feeds.
        # A UTF-8 sample in a script the code page lacks (Greek, Japanese) has no such twin.
        try:
            other, suffix = data.decode("utf-8").encode("cp437"), "cp437"
        except UnicodeDecodeError:
            other, suffix = data.decode("cp437").encode(), "utf8"
        except UnicodeEncodeError:
            other = data
        if other != data:
            write_question_file(f"example-{example.stem}-{suffix}", other)
        write_question_file(f"example-{example.stem}-lf", data.replace(b"\r\n", b"\n"))
    lines = lambda *rows: b"".join(row + b"\r\n" for row in rows)
    seeds = {
        "minimal": lines(b"Title", b"ab:cdef"),
        "no-title": lines(b"   ", b"Question one:answer", b"qu:"),
        "empty-title": b"\r\n" + lines(b"xx:yyyy"),
        "comments-and-blanks": lines(b"T", b"; comment:here", b"", b"   ", b"   spaced question  :  answer  "),
        "too-short": lines(b"T", b"a:bcdef", b"ab:c", b"abcde", b"ab:cd", b"ab:cde"),
        "ctrl-z": lines(b"T", b"first:one") + b"\x1a" + lines(b"after:end"),
        "ctrl-z-in-utf8": lines("Tü".encode(), "grün:green".encode()) + b"\x1a\xff\xfe",
        "cr-only": b"T\rone:1111\rtwo:2222\r",
        "lf-only": b"T\none:1111\ntwo:2222\n",
        "cr-cr-lf": b"T\r\r\nq1:aaaa\r\r\nq2:bbbb",
        "no-line-end": b"T\r\nlast:line without end",
        "bom": b"\xef\xbb\xbf" + lines("Tïtle".encode(), "ñandú:bird".encode()),
        "bom-only-ascii": b"\xef\xbb\xbf" + lines(b"T", b"qq:aaaa"),
        "utf8-beyond-cp437": lines("€ title".encode(), "中文:chinese".encode(), "emoji 😀:x".encode()),
        "invalid-utf8": lines(b"T\xc3", b"\xc0\xafab:cd", b"\xed\xa0\x80xx:yy", b"\xf4\x90\x80\x80q:rr"),
        "utf8-cut-short": lines("Tä".encode(), b"ab\xc3:cdef", "é".encode()[:1]),
        "cp437-letters": lines(b"\x8e\x99\x9a", b"\x84\x94\x81\x82\xa4\x86\x87:\x8e\x99\x9a\x90\xa5\x8f\x80"),
        "colons": lines(b"T", b"::::::", b"ab::::", b"a b:c:d:e", b"ab :  "),
        "long-line": lines(b"T" * 200, b"q" * 5000 + b":" + b"a" * 5000, b"ab:" + b"x" * 4100),
        "long-utf8-line": lines(b"T", "ä".encode() * 3000 + b":" + "ö".encode() * 3000),
        "duplicates": lines(b"T", b"same:one", b"same:two", b"SAME:three", b"Same:four"),
        "sort-order": lines(b"T", b"zz:1111", b"\x80\x80:2222", b"aa:3333", b"AA:4444", b"\xff\xff:5555"),
        "nul-bytes": lines(b"T\0", b"a\0b:c\0d", b"\0\0\0\0\0\0"),
        "controls": lines(b"T\t\x08", b"\x01\x02:\x03\x04\x05", b"\x1b[1mq:ansi"),
        "many": lines(b"Many") + b"".join(b"q%04d:a%d\r\n" % (n, n) for n in range(1100)),
    }
    for name, data in seeds.items():
        write_question_file(name, data)


# disk_names: a pattern, a name and a path, separated by NUL bytes.
def names(pattern, name, path):
    return b"\0".join([pattern, name, path])


def disk_name_seeds():
    seeds = {
        "plain": (b"*.XEL", b"geo.xel", b"C:\\QUIZ\\GEO.XEL"),
        "star": (b"*", b"notes", b"/home/ann/notes"),
        "star-dot-star": (b"*.*", b"archive.tar.gz", b"c:/quiz/archive.tar.gz"),
        "question-marks": (b"GE?.X?L", b"geo.xel", b"GEO.XEL"),
        "short-part": (b"ABC?????.???", b"ab.x", b"\\\\double\\\\separators//x"),
        "star-then-text": (b"G*O.X*Z", b"gxyz.xab", b"D:\\OTHER\\DRIVE"),
        "dots": (b".*", b".hidden", b"/./../a/./b/.."),
        "trailing-dot": (b"abc.", b"abc.", b"abc."),
        "no-extension": (b"readme", b"README", b"C:readme"),
        "drive-only": (b"", b"", b"C:"),
        "drive-letters": (b"c:*", b"c:file", b"a:\\x"),
        "root": (b"\\", b"/", b"/"),
        "utf8-name": ("*.XEL".encode(), "Grüße.xel".encode(), "/home/jörg/Übungen/fächer".encode()),
        "utf8-beyond-cp437": (b"*", "日本語.txt".encode(), "/tmp/€uro/😀".encode()),
        "latin1-name": ("GR?SSE.*".encode(), "größe.xel".encode("latin-1"), "/home/j\xf6rg".encode("latin-1")),
        "invalid-utf8": (b"?", b"\xc3\x28\xff\xfe.\xa0", b"/\xed\xa0\x80/\xc0\xaf/\xf4\x90\x80\x80"),
        "backslash-name": (b"A\\B", b"a\\b", b"/dir\\with\\backslash/x"),
        "cp437-case": (b"\x8e\x99\x9a\x90\xa5\x8f\x80", b"\x84\x94\x81\x82\xa4\x86\x87", b"C:\\\x8e\x99\x9a"),
        "long": (b"?" * 300 + b".*", b"n" * 300 + b".e" * 100, b"/" + b"dir/" * 200),
    }
    for name, parts in seeds.items():
        write("disk_names", name, names(*parts))


# deck_formats: a choice byte (0 collection.anki2, 1 collection.anki21b, 2 ods content.xml,
# 3 xlsx worksheet and after a 0x1F its shared strings, else a card template and fields split
# at 0x1F), then the bytes.
def legacy_collection():
    import json
    import sqlite3
    database = sqlite3.connect(":memory:")
    database.executescript(
        "CREATE TABLE col (id integer primary key, models text, decks text);"
        "CREATE TABLE notes (id integer primary key, mid integer, flds text);"
        "CREATE TABLE cards (id integer primary key, nid integer, did integer, ord integer,"
        " odid integer);")
    back = "{{FrontSide}}<hr id=answer>{{Back}}"
    models = {
        "1": {"type": 0, "flds": [{"name": "Front", "ord": 0}, {"name": "Back", "ord": 1}],
              "tmpls": [{"ord": 0, "qfmt": "{{Front}}", "afmt": back},
                        {"ord": 1, "qfmt": "{{#Back}}{{Back}}{{/Back}}", "afmt": back}]},
        "2": {"type": 1, "flds": [{"name": "Text", "ord": 0}],
              "tmpls": [{"ord": 0, "qfmt": "{{cloze:Text}}", "afmt": "{{cloze:Text}}"}]},
    }
    decks = {"1": {"name": "Default"}, "2": {"name": "A::B"}}
    database.execute("INSERT INTO col VALUES (1, ?, ?)", (json.dumps(models), json.dumps(decks)))
    database.execute("INSERT INTO notes VALUES (1, 1, 'chien\x1fdog')")
    database.execute("INSERT INTO notes VALUES (2, 2, '{{c1::Paris}} in {{c2::France}}')")
    for card, (note, deck, ord_) in enumerate([(1, 1, 0), (1, 2, 1), (2, 2, 0), (2, 2, 1)]):
        database.execute("INSERT INTO cards VALUES (?, ?, ?, ?, 0)", (card + 1, note, deck, ord_))
    database.commit()
    return database.serialize()


def deck_format_seeds():
    import shutil
    import subprocess
    collection = legacy_collection()
    write("deck_formats", "legacy-collection", b"\0" + collection)
    if shutil.which("zstd"):
        compressed = subprocess.run(["zstd", "-q", "-c"], input=collection, check=True,
                                    capture_output=True).stdout
        write("deck_formats", "compressed-collection", b"\1" + compressed)
    table = ('<table:table table:name="S" xmlns:table="t" xmlns:text="x"><table:table-row '
             'table:number-rows-repeated="3"><table:table-cell table:number-columns-repeated="2">'
             '<text:p>a<text:s text:c="3"/>b</text:p></table:table-cell></table:table-row>'
             '</table:table>')
    write("deck_formats", "ods", b"\2" + table.encode())
    sheet = ('<worksheet><sheetData><row r="1"><c r="B1" t="inlineStr"><is><t>x</t></is></c>'
             '<c t="b"><v>1</v></c></row><row><c><v>0.1</v></c></row></sheetData></worksheet>')
    write("deck_formats", "xlsx", b"\3" + sheet.encode())
    shared = ('<worksheet><sheetData><row><c t="s"><v>0</v></c><c t="s"><v>1</v></c></row>'
              '<row r="1048577"><c t="s"><v>0</v></c></row></sheetData></worksheet>\x1f'
              '<sst><si><t>Haus</t></si><si><r><t>ho</t></r><r><t>use</t></r></si></sst>')
    write("deck_formats", "xlsx-shared-strings", b"\3" + shared.encode())
    write("deck_formats", "json", b"\5" + '{"title": "T", "cards": [{"front": "Haus", "back": ["house", 1]}, ["a", null], {"x": {"y": [[]]}}]}'.encode())
    write("deck_formats", "yaml", b"\6" + "%YAML 1.1\n---\n- Haus: house\n- &a [q, *a]\n- {k: v, w: [1, 2]}\n? [complex]\n: key\n".encode())
    write("deck_formats", "markdown", b"\7" + "---\nx: y\n---\n# T\n## H\nbody\n\nq::a\nb:::c\n```\nz::z\n```\nQ: one\nA: two\n\nl1\nl2\n??\nans\n".encode())
    write("deck_formats", "org", b"\x08" + "#+TITLE: T\n* Q :drill:\n:PROPERTIES:\n:ID: 1\n:END:\nbody\n** A\nans\n*** deeper\n** B\n* R :x:fc:\nr\n".encode())
    write("deck_formats", "template",
          b"\4{{#Front}}{{text:Front}}{{/Front}}{{^Back}}-{{/Back}}<hr id=answer>{{cloze:Text}}"
          b"\x1f<b>chien</b>\x1f\x1f{{c1::x}}")


# user_text: the text at the front (a backslash doubled, as FuzzedDataProvider reads strings),
# then from the back the setup (bit 0: a Latin-1 terminal; bits 1-2: read as UTF-8, as code
# page 437 bytes, as code points, as carried text as it stands; bit 7: then edited), the row
# and the column. The edits follow the text behind a lone backslash, which ends it, and are
# read from their end: per edit a position byte and a 16-bit number, low byte first: its
# remainder by 3 erases (the quotient's last three bits the bytes), inserts a code page byte
# or an interesting character (the quotient).
def user_text(text, setup, row=5, column=10, edits=()):
    tail = b""
    if edits:
        tail = b"\\e" + b"".join(bytes([what & 0xFF, what >> 8, position])
                                 for position, what in reversed(edits))
    return text.replace(b"\\", b"\\\\") + tail + bytes([column - 1, row - 1, setup])


def user_text_seeds():
    glyphs = "\u2192\u252c\u00a22J title \u2192\u2500\u2510 box \u2190\u266a\u25cb".encode()
    bidi = "x\u202egpj.exe \u2066a\u2069 \u200f\u061c e\u0301 \u65e5\u672c \U0001f468\u200d\U0001f469".encode()
    controls = "\x1b[2J\x07\u0085\u009b2J\t\x00".encode()
    for name, text in (("glyphs", glyphs), ("bidi", bidi), ("controls", controls)):
        write("user_text", f"utf8-{name}", user_text(text, 0))
        write("user_text", f"utf8-{name}-latin1", user_text(text, 1, 25, 70))
    write("user_text", "cp437-every-byte", user_text(bytes(range(256)), 2, 1, 1))
    code_points = b"".join(n.to_bytes(4, "big") for n in (0, 2, 4, 20, 26, 2 * 0x202E + 1,
                                                          2 * 0x85 + 1, 2 * 0x1F600 + 1, 34))
    write("user_text", "typed", user_text(code_points, 4))
    write("user_text", "forged-marks", user_text(b"\x1a\xc2\x9b2J\x1a\xe2\x80\xae\x1a\x1a\xe2\x86", 6))
    # a→日b edited inside its marked characters: an insertion in each, then erasures across.
    edits = ((3, 1 + 3 * 0x41), (7, 2 + 3 * 5), (2, 3 * 4), (6, 3 * 5))
    write("user_text", "edited", user_text("a\u2192\u65e5b".encode(), 0x80, edits=edits))


if __name__ == "__main__":
    key_seeds()
    mouse_seeds()
    cp437_seeds()
    question_seeds()
    disk_name_seeds()
    deck_format_seeds()
    user_text_seeds()
    sys.exit(0)
