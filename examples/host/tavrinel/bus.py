"""The host on the session bus: it owns the application's name and answers the desktop's
org.freedesktop.Application calls, so that a widget's deep link reaches the running host as an
event (and starts it through D-Bus activation when it is not running).

The bus has its own thread and GLib main context; calls only hand links over to the host's loop
through a Mailbox, so every plugin is still touched by one thread alone."""

import collections
import os
import select
import threading

from .log import log

APPLICATION_ID = "app.tavrinel.Tavrinel"
OBJECT_PATH = "/app/tavrinel/Tavrinel"
INTERFACE = "org.freedesktop.Application"
INTERFACE_XML = f"""
<node>
  <interface name="{INTERFACE}">
    <method name="Activate">
      <arg type="a{{sv}}" name="platform_data" direction="in"/>
    </method>
    <method name="Open">
      <arg type="as" name="uris" direction="in"/>
      <arg type="a{{sv}}" name="platform_data" direction="in"/>
    </method>
    <method name="ActivateAction">
      <arg type="s" name="action_name" direction="in"/>
      <arg type="av" name="parameter" direction="in"/>
      <arg type="a{{sv}}" name="platform_data" direction="in"/>
    </method>
  </interface>
</node>
"""

# org.freedesktop.DBus.RequestName: its flag and the answers we tell apart.
DO_NOT_QUEUE = 4
PRIMARY_OWNER, ALREADY_OWNER = 1, 4

# How long a second instance waits for the running one to take its Activate call.
HAND_OVER_MILLISECONDS = 5000


class Mailbox:
    """What the bus thread and the signal handlers leave for the host's loop: deep links and
    the request to stop. The loop sleeps on it between ticks, so a link is acted on at once.

    The wake-up is a byte in a pipe: writing one takes no lock, so a signal handler that
    interrupts the loop anywhere can post safely."""

    def __init__(self):
        self._links = collections.deque()
        self._read, self._write = os.pipe()
        os.set_blocking(self._read, False)
        os.set_blocking(self._write, False)
        self.stopping = False

    def _wake(self):
        try:
            os.write(self._write, b"\0")
        except BlockingIOError:
            pass  # the pipe is full of wake-ups already

    def post_link(self, link):
        self._links.append(link)
        self._wake()

    def stop(self):
        self.stopping = True
        self._wake()

    def wait(self, seconds):
        """Until something is posted or `seconds` pass."""
        select.select([self._read], [], [], seconds)
        # Drained before the links are taken: one posted meanwhile is taken now or wakes the
        # next wait, never lost.
        try:
            while os.read(self._read, 4096):
                pass
        except BlockingIOError:
            pass

    def take_links(self):
        links = []
        while self._links:
            links.append(self._links.popleft())
        return links


class ApplicationService:
    """Owns APPLICATION_ID on the session bus for as long as the host runs.

    `start` settles ownership before the host publishes anything: OWNED (links will arrive),
    TAKEN (another instance runs; it was activated and this one must end) or UNAVAILABLE (no
    session bus or no GObject bindings: the host runs without links, as from a terminal)."""

    OWNED, TAKEN, UNAVAILABLE = "owned", "taken", "unavailable"

    def __init__(self, mailbox):
        self.mailbox = mailbox
        self.outcome = None
        self._settled = threading.Event()
        self._loop = None
        self._thread = threading.Thread(target=self._run, name="session-bus", daemon=True)

    @classmethod
    def start(cls, mailbox):
        service = cls(mailbox)
        service._thread.start()
        service._settled.wait()
        return service

    def close(self):
        """Leaves the bus: the name is free for the next instance once this returns."""
        if self._loop is not None:
            self._loop.quit()  # thread-safe: wakes the bus thread's context
        self._thread.join(HAND_OVER_MILLISECONDS / 1000)

    def _settle(self, outcome, message=None):
        if message:
            log(message)
        self.outcome = outcome
        self._settled.set()

    def _run(self):
        try:
            import gi
            gi.require_version("Gio", "2.0")
            from gi.repository import Gio, GLib
        except (ImportError, ValueError) as error:
            self._settle(self.UNAVAILABLE, f"sem as bibliotecas do GObject ({error}): "
                                           "os links dos widgets não chegarão")
            return
        try:
            self._serve(Gio, GLib)
        except Exception as error:  # noqa: BLE001 - the host runs on without links
            error = getattr(error, "message", error)  # a GLib.Error's text without its domain
            if self._settled.is_set():
                log(f"erro no barramento de sessão: {error}")
            else:
                self._settle(self.UNAVAILABLE, f"barramento de sessão indisponível ({error}): "
                                               "os links dos widgets não chegarão")

    def _serve(self, Gio, GLib):
        context = GLib.MainContext.new()
        context.push_thread_default()  # calls on our object are dispatched to this thread
        # A connection of our own, not the process's shared one: the control library in the
        # same process may use that one, and its closing must not decide ours.
        connection = Gio.DBusConnection.new_for_address_sync(
            Gio.dbus_address_get_for_bus_sync(Gio.BusType.SESSION, None),
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
        # The session ending ends the host, cleanly through its loop.
        connection.connect("closed", self._on_closed)

        # The object is in place before the name is ours: a call queued by activation is
        # delivered as soon as we own the name.
        interface = Gio.DBusNodeInfo.new_for_xml(INTERFACE_XML).interfaces[0]
        registration = connection.register_object(OBJECT_PATH, interface, self._on_call)
        reply = connection.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", GLib.Variant("(su)", (APPLICATION_ID, DO_NOT_QUEUE)),
            GLib.VariantType("(u)"), Gio.DBusCallFlags.NONE, -1, None)
        if reply.unpack()[0] not in (PRIMARY_OWNER, ALREADY_OWNER):
            connection.unregister_object(registration)
            self._hand_over(connection, Gio, GLib)
            return

        self._loop = GLib.MainLoop.new(context, False)
        # Settled from inside the running loop, so that a close() right after start() finds
        # a loop that can be quit.
        settle = GLib.idle_source_new()
        settle.set_callback(lambda *_: self._settle(self.OWNED) or GLib.SOURCE_REMOVE)
        settle.attach(context)
        self._loop.run()
        connection.unregister_object(registration)
        if not connection.is_closed():
            connection.close_sync(None)  # the bus frees the name at once

    def _hand_over(self, connection, Gio, GLib):
        """The name is taken: the running instance is activated, as a second launch would do."""
        try:
            connection.call_sync(APPLICATION_ID, OBJECT_PATH, INTERFACE, "Activate",
                                 GLib.Variant("(a{sv})", ({},)), None,
                                 Gio.DBusCallFlags.NO_AUTO_START, HAND_OVER_MILLISECONDS, None)
            message = "o Tavrinel já está aberto; a instância em execução foi ativada"
        except GLib.Error as error:
            message = f"o Tavrinel já está aberto, mas não respondeu: {error.message}"
        connection.close_sync(None)
        self._settle(self.TAKEN, message)

    def _on_closed(self, connection, remote_peer_vanished, error):
        if not remote_peer_vanished:
            return  # we closed it ourselves, on the way out
        log("o barramento de sessão fechou; encerrando")
        self.mailbox.stop()
        if self._loop is not None:
            self._loop.quit()

    def _on_call(self, connection, sender, path, interface, method, parameters, invocation):
        # GDBus has already checked the arguments against the interface: a call that reaches
        # here has the declared types.
        if method == "Open":
            uris, _ = parameters.unpack()
            for uri in uris:
                self.mailbox.post_link(uri)
        elif method == "Activate":
            log("ativado")
        else:
            name = parameters.unpack()[0]
            log(f"ação de aplicativo ignorada, não há nenhuma: {name!r}")
        invocation.return_value(None)
