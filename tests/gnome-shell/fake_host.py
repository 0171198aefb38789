"""A stand-in for widgetd on a test's session bus, speaking version 5 of its interface (where
the host keeps positions and lays widgets out on the monitors its front ends report): it serves
the widgets and pictures a test gives it and writes down every call. Runs its own main loop on a
thread and a connection of its own."""

import json
import struct
import threading
import zlib

from gi.repository import Gio, GLib

NAME = "app.tavrinel.WidgetHost1"
PATH = "/app/tavrinel/WidgetHost1"
INTERFACE = "app.tavrinel.WidgetHost1"
# The part of the interface the front ends use.
XML = """
<node>
  <interface name="app.tavrinel.WidgetHost1">
    <property name="Version" type="u" access="read"/>
    <method name="GetCurrentConfigurations">
      <arg type="aa{sv}" direction="out"/>
    </method>
    <method name="GetPictureAtScale">
      <arg type="s" direction="in"/><arg type="u" direction="in"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <method name="Click">
      <arg type="s" direction="in"/><arg type="d" direction="in"/><arg type="d" direction="in"/>
      <arg type="s" direction="out"/>
    </method>
    <method name="Remove"><arg type="s" direction="in"/></method>
    <method name="SetPosition">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="d" direction="in"/><arg type="d" direction="in"/>
    </method>
    <method name="SetFamily"><arg type="s" direction="in"/><arg type="s" direction="in"/></method>
    <method name="SetMonitors"><arg type="aa{sv}" direction="in"/></method>
    <signal name="PictureChanged"><arg type="s"/><arg type="s"/></signal>
    <signal name="PlacementsChanged"/>
  </interface>
</node>"""
SIZES = {"small": (170, 170), "medium": (364, 170), "large": (364, 382)}


def write_png(path, width, height, colour):
    """An opaque picture of one colour."""
    row = b"\x00" + bytes(colour) * width

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body)))
    path.write_bytes(b"\x89PNG\r\n\x1a\n"
                     + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(row * height)) + chunk(b"IEND", b""))


class FakeHost:
    def __init__(self, address, folder):
        self.folder = folder
        folder.mkdir(parents=True, exist_ok=True)
        # id → {"kind", "family", "name", "families", "colour", "position": (monitor, x, y)}
        self.widgets = {}
        self.calls = []
        self.lock = threading.Lock()
        started = threading.Event()
        self.thread = threading.Thread(target=self.run, args=(address, started), daemon=True)
        self.thread.start()
        if not started.wait(20):
            raise AssertionError("the fake host did not start")

    def run(self, address, started):
        context = GLib.MainContext.new()
        context.push_thread_default()
        self.loop = GLib.MainLoop.new(context, False)
        self.connection = Gio.DBusConnection.new_for_address_sync(
            address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
        self.connection.register_object(PATH, info, self.called, self.property, None)
        Gio.bus_own_name_on_connection(self.connection, NAME, Gio.BusNameOwnerFlags.NONE,
                                       None, None)
        started.set()
        self.loop.run()
        self.connection.close_sync(None)

    def stop(self):
        self.loop.quit()
        self.thread.join(20)

    def set_widgets(self, widgets):
        with self.lock:
            self.widgets = widgets
        self.connection.emit_signal(None, PATH, INTERFACE, "PlacementsChanged", None)

    def calls_of(self, method):
        with self.lock:
            return [arguments for name, arguments in self.calls if name == method]

    def picture(self, widget_id, scale):
        return self.folder / f"{widget_id}@{scale}.png"

    def property(self, connection, sender, path, interface, name):
        return GLib.Variant("u", 5)

    def called(self, connection, sender, path, interface, method, parameters, invocation):
        arguments = parameters.unpack()
        with self.lock:
            self.calls.append((method, arguments))
            widgets = json.loads(json.dumps(self.widgets))
        if method == "GetCurrentConfigurations":
            entries = []
            for widget_id, widget in widgets.items():
                entry = {"id": GLib.Variant("s", widget_id),
                         "kind": GLib.Variant("s", widget["kind"]),
                         "family": GLib.Variant("s", widget["family"]),
                         "name": GLib.Variant("s", widget["name"]),
                         "families": GLib.Variant("as", widget["families"])}
                if widget.get("position"):
                    monitor, x, y = widget["position"]
                    entry.update(monitor=GLib.Variant("s", monitor), x=GLib.Variant("d", x),
                                 y=GLib.Variant("d", y))
                entries.append(entry)
            invocation.return_value(GLib.Variant("(aa{sv})", (entries,)))
        elif method == "GetPictureAtScale":
            widget_id, scale = arguments
            widget = widgets[widget_id]
            width, height = SIZES[widget["family"]]
            write_png(self.picture(widget_id, scale), width * scale, height * scale,
                      widget["colour"])
            links = {"size": [width, height], "widgetURL": f"tavrinel://widget/{widget_id}",
                     "links": []}
            invocation.return_value(GLib.Variant("(ss)", (str(self.picture(widget_id, scale)),
                                                          json.dumps(links))))
        elif method == "Click":
            invocation.return_value(GLib.Variant("(s)", ("tavrinel://widget",)))
        else:
            invocation.return_value(None)
