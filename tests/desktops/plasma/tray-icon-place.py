#!/usr/bin/env python3
"""Where a program's icon sits in plasmashell's system tray, read over AT-SPI as a screen reader
reads the panel: the middle of the icon's button, on the screen, as "X,Y". The tray shows each
icon as a button named after the program's title, then a label with that name; the task
manager's button for the program's window has the same name but no such label.

    tray-icon-place.py PLASMASHELL_PID NAME

Exits 1 while plasmashell shows no such icon.
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from atspi_tree import top_levels  # noqa: E402


def icon(pid, name):
    for panel in top_levels(pid):
        try:
            children = [panel.get_child_at_index(k) for k in range(panel.get_child_count())]
            for button, label in zip(children, children[1:]):
                if (button is not None and label is not None
                        and button.get_role() == Atspi.Role.PUSH_BUTTON
                        and button.get_name() == name
                        and label.get_role() == Atspi.Role.LABEL
                        and label.get_name() == name):
                    return button
        except GLib.Error:
            continue
    return None


def main():
    button = icon(int(sys.argv[1]), sys.argv[2])
    if button is None:
        return 1
    states = button.get_state_set()
    place = button.get_extents(Atspi.CoordType.SCREEN)
    if not states.contains(Atspi.StateType.SHOWING) or place.width <= 0 or place.height <= 0:
        return 1
    print("%d,%d" % (place.x + place.width // 2, place.y + place.height // 2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
