#!/usr/bin/python3
"""A GTK 3 window with one text entry that writes each change of its text, with the
CLOCK_MONOTONIC time (ns) at which the change was made, as a line "NS TEXT" to the file named on
the command line: the receiving end of one F2, timed by the receiver itself.

    timed-receiver.py TITLE FILE
"""
import sys
import time

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main():
    title, path = sys.argv[1], sys.argv[2]
    log = open(path, "a", buffering=1, encoding="utf-8")
    window = Gtk.Window(title=title)
    window.set_default_size(320, 60)
    entry = Gtk.Entry()
    entry.connect("changed", lambda widget: log.write(
        "%d %s\n" % (time.clock_gettime_ns(time.CLOCK_MONOTONIC), widget.get_text())))
    window.add(entry)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    entry.grab_focus()
    Gtk.main()


if __name__ == "__main__":
    main()
