#!/usr/bin/env python3
"""The keyboard and pointer of a headless GNOME: one session of mutter's own remote-desktop
interface (org.gnome.Mutter.RemoteDesktop), kept open for the whole run, as a remote user's
client keeps it. A headless mutter has no input device of its own; this is the only way keys and
clicks reach it as a user's would.

    mutter-input.py COMMANDS DONE

Reads one command a line from the file COMMANDS (a FIFO), each with a sequence number first,
and appends "N ok" (or "N error ...") to DONE once mutter has answered every call it made:

    N keys KEYSYM...     press and release each keysym in turn (hexadecimal, e.g. ffbf for F2)
    N type TEXT          the characters of TEXT as keysyms, each pressed and released
    N click X Y          move the pointer to X,Y on the screen and click the left button
    N press KEYSYM / N release KEYSYM

Every call waits for mutter's reply before the next goes out: mutter handles them in order, but
a release that overtook its press would leave the key held.
"""
import sys

import dbus

BUTTON_LEFT = 0x110  # BTN_LEFT of linux/input-event-codes.h
SHIFT_L = 0xFFE1


def keysym_of(character):
    code = ord(character)
    if 0x20 <= code <= 0x7E or 0xA0 <= code <= 0xFF:
        return code
    return 0x01000000 | code


def main():
    commands_path, done_path = sys.argv[1], sys.argv[2]
    bus = dbus.SessionBus()
    desktop = dbus.Interface(
        bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop"),
        "org.gnome.Mutter.RemoteDesktop")
    session_path = desktop.CreateSession()
    session = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", session_path),
                             "org.gnome.Mutter.RemoteDesktop.Session")
    session.Start()

    def key(keysym, pressed):
        session.NotifyKeyboardKeysym(dbus.UInt32(keysym), dbus.Boolean(pressed))

    def tap(keysym):
        key(keysym, True)
        key(keysym, False)

    # The new virtual keyboard's first key reaches no client: one Shift spends it.
    tap(SHIFT_L)
    # The pointer is moved relative to where it is (absolute motion needs a screen-cast stream,
    # which needs PipeWire): far to the top left corner first, where mutter stops it at 0,0.

    def click(x, y):
        session.NotifyPointerMotionRelative(dbus.Double(-100000.0), dbus.Double(-100000.0))
        session.NotifyPointerMotionRelative(dbus.Double(float(x)), dbus.Double(float(y)))
        session.NotifyPointerButton(dbus.Int32(BUTTON_LEFT), dbus.Boolean(True))
        session.NotifyPointerButton(dbus.Int32(BUTTON_LEFT), dbus.Boolean(False))

    with open(done_path, "a", encoding="utf-8") as done:
        done.write("0 ok %s\n" % session_path)
        done.flush()
        with open(commands_path, encoding="utf-8") as commands:
            for line in commands:
                line = line.rstrip("\n")
                number, _, rest = line.partition(" ")
                verb, _, argument = rest.partition(" ")
                try:
                    if verb == "keys":
                        for keysym in argument.split():
                            tap(int(keysym, 16))
                    elif verb == "type":
                        for character in argument:
                            tap(keysym_of(character))
                    elif verb == "press":
                        key(int(argument, 16), True)
                    elif verb == "release":
                        key(int(argument, 16), False)
                    elif verb == "click":
                        x, y = argument.split()
                        click(float(x), float(y))
                    else:
                        raise ValueError("unknown command " + verb)
                    done.write("%s ok\n" % number)
                except Exception as error:  # noqa: BLE001 (reported to the waiting script)
                    done.write("%s error %s\n" % (number, str(error).replace("\n", " ")))
                done.flush()


if __name__ == "__main__":
    main()
