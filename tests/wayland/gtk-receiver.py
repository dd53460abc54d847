#!/usr/bin/env python3
"""A GTK 3 window with one text entry, the program the user worked in: every change of the
entry's text is written to the file named on the command line, so a test sees what a paste put
there. Runs on whatever backend GDK_BACKEND names.

    gtk-receiver.py TITLE FILE
"""
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gtk  # noqa: E402


def main():
    title, path = sys.argv[1], sys.argv[2]
    window = Gtk.Window(title=title)
    window.set_default_size(320, 60)
    entry = Gtk.Entry()

    def changed(widget):
        with open(path + ".tmp", "w", encoding="utf-8") as out:
            out.write(widget.get_text())
        # Renamed into place, so that a reader never sees half a text.
        os.replace(path + ".tmp", path)

    entry.connect("changed", changed)
    window.add(entry)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    entry.grab_focus()
    Gtk.main()


if __name__ == "__main__":
    main()
