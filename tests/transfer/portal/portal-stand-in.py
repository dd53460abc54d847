#!/usr/bin/python3
# A recording stand-in for the desktop portal's RemoteDesktop interface, on whatever session bus
# DBUS_SESSION_BUS_ADDRESS names (a private one: the tests start their own dbus-daemon). It logs
# every call in order, one JSON object a line, with each option's D-Bus type, and answers as a
# portal whose user gives or refuses consent.
#
#   portal-stand-in.py --log FILE [--consent given|refused|other|no-keyboard] [--version N]
#                      [--no-remote-desktop] [--token-prefix TEXT] [--own-request-paths]
#                      [--close-after-start MS] [--in-order] [--key-fails N] [--key-hangs N]
#
# It follows the published interface: each call returns the path of a Request object whose
# Response signal carries the result; the Response is sent before the call's reply, the
# earliest a portal can send it, so a caller that subscribes only after the reply misses it.
# --own-request-paths plays a portal older than 0.9, which ignored handle_token, chose the
# Request's path itself and answered later. --close-after-start closes each started session
# from the portal's side that many milliseconds later, as the desktop's "stop sharing" does.
# Start hands out a restore token when persist_mode 2 was asked for, and SelectDevices logs the
# token it was handed. "ready" on standard output once the portal's name is on the bus.
#
# Keys are served as xdg-desktop-portal serves them: each method call in a worker thread of its
# own, passed on to the desktop when that thread gets to it, so that calls sent without waiting
# for the answer to the one before are handled (and logged) in any order. Here each key call is
# handled after a random delay of up to 20 ms; --in-order handles them at once. --key-fails N
# answers the Nth key call (from 1) with an error, unhandled; --key-hangs N handles it but never
# answers, as a portal whose backend hangs.
#
# Shebang: Debian's python3-dbus and python3-gi are for its own interpreter.
import argparse
import json
import random
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PORTAL_NAME = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
REMOTE_DESKTOP = "org.freedesktop.portal.RemoteDesktop"
REQUEST = "org.freedesktop.portal.Request"
SESSION = "org.freedesktop.portal.Session"
PROPERTIES = "org.freedesktop.DBus.Properties"

TYPE_CODES = [
    (dbus.Boolean, "b"), (dbus.Byte, "y"), (dbus.Int16, "n"), (dbus.UInt16, "q"),
    (dbus.Int32, "i"), (dbus.UInt32, "u"), (dbus.Int64, "x"), (dbus.UInt64, "t"),
    (dbus.Double, "d"), (dbus.ObjectPath, "o"), (dbus.Signature, "g"), (dbus.String, "s"),
]


def type_code(value):
    for kind, code in TYPE_CODES:
        if isinstance(value, kind):
            return code
    return type(value).__name__


def typed(options):
    """Each option as [D-Bus type, value], so that a test sees a uint sent as an int."""
    return {str(key): [type_code(value), value] for key, value in options.items()}


def sender_element(sender):
    return sender[1:].replace(".", "_")


class Log:
    def __init__(self, path):
        self.file = open(path, "a", buffering=1)

    def write(self, **entry):
        self.file.write(json.dumps(entry, default=str) + "\n")


class Request(dbus.service.Object):
    def __init__(self, bus, path, log):
        super().__init__(bus, path)
        self.log = log
        self.path = path

    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass

    @dbus.service.method(REQUEST, in_signature="", out_signature="")
    def Close(self):
        self.log.write(call="Request.Close", path=self.path)
        self.remove_from_connection()


class Session(dbus.service.Object):
    def __init__(self, bus, path, log, portal):
        super().__init__(bus, path)
        self.log = log
        self.path = path
        self.portal = portal
        self.started = False
        self.persist = 0

    @dbus.service.signal(SESSION, signature="a{sv}")
    def Closed(self, details):
        pass

    @dbus.service.method(SESSION, in_signature="", out_signature="")
    def Close(self):
        self.log.write(call="Session.Close", session=self.path)
        self.portal.sessions.pop(self.path, None)
        self.remove_from_connection()


class Portal(dbus.service.Object):
    def __init__(self, bus, args, log):
        super().__init__(bus, PORTAL_PATH)
        self.bus = bus
        self.args = args
        self.log = log
        self.sessions = {}
        self.tokens = 0
        self.requests = 0
        self.keys = 0
        self.shuffle = random.Random()

    def answer(self, sender, options, response, results):
        """Exports the Request, sends its Response, and returns its path for the reply."""
        self.requests += 1
        if self.args.own_request_paths:
            token = "request%d" % self.requests
        else:
            token = str(options.get("handle_token", "request%d" % self.requests))
        path = "%s/request/%s/%s" % (PORTAL_PATH, sender_element(sender), token)
        request = Request(self.bus, path, self.log)

        def respond():
            request.Response(dbus.UInt32(response), dbus.Dictionary(results, signature="sv"))
            request.remove_from_connection()
            return False

        if self.args.own_request_paths:
            GLib.timeout_add(50, respond)
        else:
            respond()
        return dbus.ObjectPath(path)

    def session_of(self, handle, sender):
        session = self.sessions.get(str(handle))
        if session is None or session.owner != sender:
            raise dbus.exceptions.DBusException(
                "no such session", name="org.freedesktop.DBus.Error.AccessDenied")
        return session

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        self.log.write(call="Get", interface=interface, name=name)
        if interface == REMOTE_DESKTOP and not self.args.no_remote_desktop:
            if name == "version":
                return dbus.UInt32(self.args.version)
            if name == "AvailableDeviceTypes":
                return dbus.UInt32(7)
        raise dbus.exceptions.DBusException(
            "no property %s.%s" % (interface, name),
            name="org.freedesktop.DBus.Error.UnknownProperty")

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        self.log.write(call="GetAll", interface=interface)
        if interface == REMOTE_DESKTOP and not self.args.no_remote_desktop:
            return {"version": dbus.UInt32(self.args.version),
                    "AvailableDeviceTypes": dbus.UInt32(7)}
        return dbus.Dictionary({}, signature="sv")

    def remote_desktop(self):
        if self.args.no_remote_desktop:
            raise dbus.exceptions.DBusException(
                "no RemoteDesktop", name="org.freedesktop.DBus.Error.UnknownMethod")

    @dbus.service.method(REMOTE_DESKTOP, in_signature="a{sv}", out_signature="o",
                         sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        self.remote_desktop()
        self.log.write(call="CreateSession", options=typed(options))
        token = str(options.get("session_handle_token", "s%d" % len(self.sessions)))
        path = "%s/session/%s/%s" % (PORTAL_PATH, sender_element(sender), token)
        session = Session(self.bus, path, self.log, self)
        session.owner = sender
        self.sessions[path] = session
        # Sent as a string, as xdg-desktop-portal does.
        return self.answer(sender, options, 0, {"session_handle": dbus.String(path)})

    @dbus.service.method(REMOTE_DESKTOP, in_signature="oa{sv}", out_signature="o",
                         sender_keyword="sender")
    def SelectDevices(self, session_handle, options, sender=None):
        self.remote_desktop()
        self.log.write(call="SelectDevices", session=str(session_handle), options=typed(options))
        session = self.session_of(session_handle, sender)
        session.persist = int(options.get("persist_mode", 0))
        return self.answer(sender, options, 0, {})

    @dbus.service.method(REMOTE_DESKTOP, in_signature="osa{sv}", out_signature="o",
                         sender_keyword="sender")
    def Start(self, session_handle, parent_window, options, sender=None):
        self.remote_desktop()
        self.log.write(call="Start", session=str(session_handle), parent_window=parent_window,
                       options=typed(options))
        session = self.session_of(session_handle, sender)
        consent = self.args.consent
        if consent in ("refused", "other"):
            return self.answer(sender, options, 1 if consent == "refused" else 2, {})
        results = {"devices": dbus.UInt32(2 if consent == "no-keyboard" else 1)}
        if session.persist == 2 and self.args.version >= 2:
            self.tokens += 1
            results["restore_token"] = dbus.String("%s%d" % (self.args.token_prefix, self.tokens))
        session.started = consent == "given"
        if session.started and self.args.close_after_start is not None:
            def close():
                self.log.write(call="Session.Closed", session=session.path)
                session.Closed(dbus.Dictionary({}, signature="sv"))
                self.sessions.pop(session.path, None)
                session.remove_from_connection()
                return False
            GLib.timeout_add(self.args.close_after_start, close)
        return self.answer(sender, options, 0, results)

    @dbus.service.method(REMOTE_DESKTOP, in_signature="oa{sv}iu", out_signature="",
                         sender_keyword="sender", async_callbacks=("reply", "error"))
    def NotifyKeyboardKeysym(self, session_handle, options, keysym, state, sender=None,
                             reply=None, error=None):
        self.keys += 1
        number = self.keys
        if number == self.args.key_fails:
            error(dbus.exceptions.DBusException(
                "the desktop did not take the key", name="org.freedesktop.DBus.Error.Failed"))
            return

        def handle():
            try:
                session = self.session_of(session_handle, sender)
                if not session.started:
                    raise dbus.exceptions.DBusException(
                        "session not started", name="org.freedesktop.DBus.Error.AccessDenied")
            except dbus.exceptions.DBusException as refusal:
                error(refusal)
                return False
            self.log.write(call="NotifyKeyboardKeysym", session=str(session_handle),
                           keysym=int(keysym), state=int(state))
            if number != self.args.key_hangs:
                reply()
            return False

        if self.args.in_order:
            handle()
        else:
            GLib.timeout_add(self.shuffle.randint(0, 20), handle)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--consent", default="given",
                        choices=["given", "refused", "other", "no-keyboard"])
    parser.add_argument("--version", type=int, default=2)
    parser.add_argument("--no-remote-desktop", action="store_true")
    parser.add_argument("--token-prefix", default="token-")
    parser.add_argument("--own-request-paths", action="store_true")
    parser.add_argument("--close-after-start", type=int, metavar="MS")
    parser.add_argument("--in-order", action="store_true")
    parser.add_argument("--key-fails", type=int, metavar="N")
    parser.add_argument("--key-hangs", type=int, metavar="N")
    args = parser.parse_args()

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    log = Log(args.log)
    portal = Portal(bus, args, log)
    name = dbus.service.BusName(PORTAL_NAME, bus, do_not_queue=True)
    print("ready", flush=True)
    loop = GLib.MainLoop()
    # The bus going away (the test's dbus-daemon stopped) ends the stand-in.
    bus.call_on_disconnection(lambda _: loop.quit())
    loop.run()
    del name, portal


if __name__ == "__main__":
    sys.exit(main())
