#!/usr/bin/python3
"""A stand-in for the desktop's file manager on the session bus: owns
org.freedesktop.FileManager1 and writes each call it gets, as "METHOD URI...", to a record.
Touches RECORD.ready once it owns the name.

Usage: fake_file_manager.py RECORD
"""

import sys

from gi.repository import Gio, GLib

INTERFACE = """<node><interface name="org.freedesktop.FileManager1">
<method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
<method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
<method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/>
</method></interface></node>"""


def main():
    record = sys.argv[1]

    def called(connection, sender, path, interface, method, parameters, invocation):
        uris, _startup = parameters.unpack()
        with open(record, "a") as out:
            out.write(" ".join([method, *uris]) + "\n")
        invocation.return_value(None)

    def bus_acquired(connection, name):
        info = Gio.DBusNodeInfo.new_for_xml(INTERFACE).interfaces[0]
        connection.register_object("/org/freedesktop/FileManager1", info, called, None, None)

    def name_acquired(connection, name):
        open(record + ".ready", "w").close()

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.FileManager1",
                     Gio.BusNameOwnerFlags.NONE, bus_acquired, name_acquired, None)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
