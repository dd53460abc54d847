#!/usr/bin/python3
"""The AppStream screenshots: the windows as the widget test screenshot_tests_1_1366x768 draws them.

    packaging/tools/screenshots.py --update BUILD   copies the test's pictures into
                                                    packaging/screenshots/
    packaging/tools/screenshots.py --check BUILD    compares them, pixel by pixel, with the
                                                    committed ones; exits 1 on a difference

BUILD is the build folder in which the test ran (its pictures are in
tests/shell/screenshots/1-1366x768, at 100 % on a 1366x768 screen). The metainfo names each picture by its file name on the
project's site. Needs python3-pil.
"""

import re
import shutil
import sys
from pathlib import Path

from PIL import Image, ImageChops

PACKAGING = Path(__file__).resolve().parent.parent
SHIPPED = PACKAGING / "screenshots"
METAINFO = PACKAGING / "example.paradon.Paradon.metainfo.xml"
NAMES = ("main", "about", "help")


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("--update", "--check"):
        sys.exit(__doc__)
    drawn = Path(sys.argv[2]) / "tests" / "shell" / "screenshots" / "1-1366x768"
    named = re.findall(r"<image[^>]*>[^<]*/([^/<]+)</image>", METAINFO.read_text())
    if sorted(named) != sorted(f"{name}.png" for name in NAMES):
        sys.exit(f"the metainfo names {named}, not the pictures {NAMES}")
    faults = []
    for name in NAMES:
        source = drawn / f"{name}.png"
        target = SHIPPED / f"{name}.png"
        if not source.exists():
            sys.exit(f"{source} is missing: run the widget test screenshot_tests_1_1366x768 first")
        if sys.argv[1] == "--update":
            shutil.copyfile(source, target)
            continue
        if not target.exists():
            faults.append(f"{target} is missing")
            continue
        new = Image.open(source).convert("RGBA")
        old = Image.open(target).convert("RGBA")
        if new.size != old.size:
            faults.append(f"{name}: the window is {new.size}, the screenshot {old.size}")
        elif new.tobytes() != old.tobytes():
            # getbbox of an RGBA picture looks at its alpha alone: the colours' difference.
            box = ImageChops.difference(new.convert("RGB"), old.convert("RGB")).getbbox()
            faults.append(f"{name}: the window differs from the screenshot in {box}")
    if faults:
        print("\n".join(faults), file=sys.stderr)
        sys.exit("the screenshots are not the windows as drawn now; after a change of look: "
                 "packaging/tools/screenshots.py --update BUILD")
    print(f"screenshots {', '.join(NAMES)}: "
          f"{'copied' if sys.argv[1] == '--update' else 'the windows as drawn now'}")


if __name__ == "__main__":
    main()
