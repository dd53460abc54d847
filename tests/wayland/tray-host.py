#!/usr/bin/python3
"""A notification area as sway's bar is one: the StatusNotifierWatcher on the session bus, with
a host registered, so that Qt finds a tray and a window hidden to it stays hidden. It keeps the
items' names and draws nothing. Prints "ready" once it owns the name, and "item NAME" for
each item registered.

    tray-host.py
"""
import sys

from gi.repository import Gio, GLib

INTERFACE = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

items = []


def call(connection, sender, path, interface, method, parameters, invocation):
    if method == "RegisterStatusNotifierItem":
        name = parameters.unpack()[0]
        # Qt registers its bus name, or an object path on its own connection.
        item = name if not name.startswith("/") else sender + name
        items.append(item)
        print("item", item, flush=True)
        connection.emit_signal(None, path, interface, "StatusNotifierItemRegistered",
                               GLib.Variant("(s)", (item,)))
    invocation.return_value(None)


def get(connection, sender, path, interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", items)
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", True)
    return GLib.Variant("i", 0)


def main():
    node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
    loop = GLib.MainLoop()

    def acquired(connection, name):
        connection.register_object("/StatusNotifierWatcher", node.interfaces[0], call, get, None)

    def owned(connection, name):
        print("ready", flush=True)

    def lost(connection, name):
        sys.exit("tray-host: could not own " + name)

    Gio.bus_own_name(Gio.BusType.SESSION, "org.kde.StatusNotifierWatcher",
                     Gio.BusNameOwnerFlags.NONE, acquired, owned, lost)
    loop.run()


if __name__ == "__main__":
    main()
