#!/usr/bin/env python3
"""Paradon's main window as a screen reader sees it over AT-SPI: whether it is shown and active,
the control that holds the keyboard focus, and that control's text. The Plasma tray row reads
with it where the caret is when the window comes back.

    window-state.py PID

prints, one per line: "shown yes|no", "active yes|no", "focus NAME" (the focused control's
accessible name, empty when none) and "text TEXT" (its text). Exits 1 when no application of
that process is on the accessibility bus, or it has no window named Paradon.
"""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from atspi_tree import top_levels, walk  # noqa: E402

TITLE = "Paradon"


def main_window(pid):
    for window in top_levels(pid):
        try:
            if window.get_name() == TITLE:
                return window
        except GLib.Error:
            continue
    return None


def main():
    window = main_window(int(sys.argv[1]))
    if window is None:
        return 1
    states = window.get_state_set()
    shown = states.contains(Atspi.StateType.SHOWING) and states.contains(Atspi.StateType.VISIBLE)
    print("shown", "yes" if shown else "no")
    print("active", "yes" if states.contains(Atspi.StateType.ACTIVE) else "no")
    focus, text = "", ""
    for node in walk(window):
        try:
            if node is not window and node.get_state_set().contains(Atspi.StateType.FOCUSED):
                focus = node.get_name()
                if "Text" in node.get_interfaces():
                    text = Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))
                break
        except GLib.Error:
            continue
    print("focus", focus)
    print("text", text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
