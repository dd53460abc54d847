#!/usr/bin/env python3
"""Checks the layout of the help window's text (resources/help.txt).

The help window shows the file line by line, each line a paragraph of its own, so the
line count, the fixed lines (some with deliberate trailing or double spaces) and the
shape of the question-and-answer section are checked exactly.

Usage: check_help.py [path/to/help.txt]    exit code 0 when the text is well formed.
"""

import sys
from pathlib import Path

LINE_COUNT = 479
MAIL = "iletisim@paradon.example"
SOURCE_LINE = "Kaynak:https://www.paradon.example/sss"
ENTRY_COUNT = 32
FIRST_ENTRY_LINE = 28
LAST_ENTRY_LINE = 470
# From this entry on, entries are separated by one line holding one or two spaces.
FIRST_SPACE_SEPARATED_ENTRY = 17
MAX_QUESTION_LINES = 5

# Line number -> exact text. Trailing spaces and double spaces are part of the text.
FIXED = {
    1: "Paradon Programının Kullanılması",
    2: "-" * 68,
    3: "Program çalıştığı anda saat ifadesinin bulunduğu bölüm olan Traybar da bir ",
    4: "simgesi oluşur.",
    5: "Buraya çift tıklayarak programı gizleyip gösterebilirsiniz.",
    6: "",
    7: "Birimini hesaplamak istediğiniz metin kutusuna konumlanıp para birimleri ",
    8: 'girdikten sonra Klavyeden "ENTER"  tuşuna ',
    9: 'veya Programdan "HESAPLA"  butonuna basarak hesaplamalarınızı yapabilirsiniz.',
    10: "",
    11: "Herhangi bir programa buradan değer aktarmak için o programda değer ",
    12: "girilecek alanı aktif yaptıktan sonra Paradon programına geçilir.",
    13: "Ve değer aktarılacak metin kutusunun üzerine konumlanılır.daha sonra ",
    14: "klavyeden F2 tuşuna basarak değer aktarılması yapılır.",
    15: "",
    16: "Eğer hesaplamada herhangi bir yanlışlık olursa Denetim Masası/Bölgesel Ayarlar/"
        "Sayılar penceresinden",
    17: "Ondalık Simgesini virgül(,) ve Basamak gruplandırma simgesini  nokta(.) yapın.",
    18: "",
    20: "", 21: "", 22: "", 23: "", 24: "",
    25: "SIKÇA SORULAN SORULAR",
    26: "-" * 79,
    27: "",
    471: "",
    472: SOURCE_LINE,
    473: " ",
    474: "",
    475: "",
    476: "DİKKAT: OLUŞABİLECEK HATALARDAN DOLAYI SORUMLULUK KABUL ",
    477: "EDİLMEZ",
    478: "",
    479: "",
}


def check_entries(lines, problems):
    """Walks lines 28..470 as 32 question-and-answer entries with their separators."""
    n = FIRST_ENTRY_LINE
    entry = 0

    def text(k):
        return lines[k - 1]

    while n <= LAST_ENTRY_LINE:
        entry += 1
        if entry > 1:
            # Separator before this entry.
            if entry >= FIRST_SPACE_SEPARATED_ENTRY:
                if text(n) not in (" ", "  "):
                    problems.append(f"line {n}: entry {entry} must be preceded by one line "
                                    f"of one or two spaces, found {text(n)!r}")
                    return
                n += 1
            else:
                start = n
                while n <= LAST_ENTRY_LINE and text(n) == "":
                    n += 1
                if not 1 <= n - start <= 4:
                    problems.append(f"line {start}: {n - start} empty lines before entry "
                                    f"{entry}, expected 1 to 4")
                    return
        # Question: one to five lines, the last (and only the last) ends with "?".
        start = n
        while n <= LAST_ENTRY_LINE and text(n).strip() and not text(n).endswith("?"):
            n += 1
        if n > LAST_ENTRY_LINE or not text(n).endswith("?"):
            problems.append(f"line {start}: question of entry {entry} does not end with '?'")
            return
        if n - start + 1 > MAX_QUESTION_LINES:
            problems.append(f"line {start}: question of entry {entry} spans "
                            f"{n - start + 1} lines")
        n += 1
        # Answer: after at most one empty line, one or more non-blank lines.
        if n <= LAST_ENTRY_LINE and text(n) == "":
            n += 1
        start = n
        while n <= LAST_ENTRY_LINE and text(n).strip():
            n += 1
        if n == start:
            problems.append(f"line {start}: entry {entry} has no answer")
            return
    if entry != ENTRY_COUNT:
        problems.append(f"found {entry} entries in lines {FIRST_ENTRY_LINE}-{LAST_ENTRY_LINE}, "
                        f"expected {ENTRY_COUNT}")


def check(path):
    problems = []
    data = path.read_bytes()
    try:
        content = data.decode("utf-8")
    except UnicodeDecodeError as e:
        return [f"not UTF-8: {e}"]
    if content.startswith("\ufeff"):
        problems.append("starts with a byte-order mark")
    if "\r" in content:
        return problems + ["contains carriage returns; lines must end with LF only"]
    if not content.endswith("\n"):
        problems.append("last line has no line break")
    lines = content.split("\n")[:-1]
    if len(lines) != LINE_COUNT:
        return problems + [f"{len(lines)} lines, expected {LINE_COUNT}"]

    for n, want in FIXED.items():
        if lines[n - 1] != want:
            problems.append(f"line {n}: {lines[n - 1]!r}, expected {want!r}")
    if MAIL not in lines[18]:
        problems.append(f"line 19 does not give the address {MAIL}")
    for n, line in enumerate(lines, 1):
        if "\t" in line:
            problems.append(f"line {n}: contains a tab")
    check_entries(lines, problems)
    return problems


def main():
    default = Path(__file__).resolve().parent.parent / "help.txt"
    path = Path(sys.argv[1]) if len(sys.argv) > 1 else default
    problems = check(path)
    for p in problems:
        print(f"{path}: {p}", file=sys.stderr)
    if not problems:
        print(f"{path}: {LINE_COUNT} lines, fixed lines and {ENTRY_COUNT} entries in order")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
