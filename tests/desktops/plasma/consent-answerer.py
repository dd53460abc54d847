#!/usr/bin/env python3
"""The user in front of the Plasma test bed: answers the desktop portal's consent dialog
("Remote control requested") over AT-SPI, as a screen reader user would, by pressing its Share or
Cancel button. Each dialog it answers is written to the log, one JSON line: its title, every
text it shows (which names the program that asks) and the button pressed. The log file is
created empty at once, so the bed knows the answerer runs.

    consent-answerer.py share|cancel LOG
"""
import json
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from atspi_tree import walk  # noqa: E402

TITLE = "Remote control requested"


def texts(window):
    shown = []
    for node in walk(window):
        try:
            role = node.get_role()
            name = node.get_name()
        except gi.repository.GLib.Error:
            continue
        if role == Atspi.Role.LABEL and name:
            shown.append(name)
        elif role in (Atspi.Role.LIST_ITEM, Atspi.Role.CHECK_BOX, Atspi.Role.TEXT) and name:
            shown.append(name)
    return shown


def button(window, label):
    for node in walk(window):
        try:
            if node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name() == label:
                return node
        except gi.repository.GLib.Error:
            continue
    return None


def dialogs():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        try:
            app = desktop.get_child_at_index(i)
            for j in range(app.get_child_count()):
                window = app.get_child_at_index(j)
                if window is not None and window.get_name() == TITLE:
                    yield app, window
        except gi.repository.GLib.Error:
            continue


def main():
    answer, path = sys.argv[1], sys.argv[2]
    label = {"share": "Share", "cancel": "Cancel"}[answer]
    answered = set()
    with open(path, "a", encoding="utf-8") as log:
        log.flush()
        while True:
            for app, window in dialogs():
                key = (app.get_process_id(), window.path if hasattr(window, "path") else id(window))
                if key in answered:
                    continue
                target = button(window, label)
                if target is None:
                    continue
                try:
                    entry = {"title": window.get_name(), "app": app.get_name(),
                             "texts": texts(window), "pressed": label}
                    target.get_action_iface().do_action(0)
                except gi.repository.GLib.Error as error:
                    # The dialog went (or its program ended) while it was read: the bed's
                    # row sees what became of it; the answerer waits for the next one.
                    print("consent-answerer:", error, file=sys.stderr, flush=True)
                    continue
                answered.add(key)
                log.write(json.dumps(entry, ensure_ascii=False) + "\n")
                log.flush()
            time.sleep(0.1)


if __name__ == "__main__":
    main()
