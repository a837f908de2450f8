#!/usr/bin/env python3
"""A notification server on the session bus for Do Not Disturb tests: it names
itself as asked, lists the capabilities it is given and, with "inhibitions",
keeps inhibitions by cookie, lifted by UnInhibit or when their caller leaves
the bus. Its "Inhibited" property is true while any is held (or, with
--inhibited, always: someone else's)."""
import argparse

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

IFACE = 'org.freedesktop.Notifications'

parser = argparse.ArgumentParser()
parser.add_argument('--name', default='fake-server')
parser.add_argument('--vendor', default='Test')
parser.add_argument('--caps', default='body')
parser.add_argument('--inhibited', action='store_true')
args = parser.parse_args()

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()


class Server(dbus.service.Object):
    def __init__(self):
        super().__init__(bus, '/org/freedesktop/Notifications')
        self.cookies = {}
        self.next = 1
        bus.add_signal_receiver(self.owner_changed, 'NameOwnerChanged', 'org.freedesktop.DBus',
                                'org.freedesktop.DBus', '/org/freedesktop/DBus')

    @dbus.service.method(IFACE, out_signature='ssss')
    def GetServerInformation(self):
        return (args.name, args.vendor, '1.0', '1.2')

    @dbus.service.method(IFACE, out_signature='as')
    def GetCapabilities(self):
        return dbus.Array([c for c in args.caps.split(',') if c], signature='s')

    @dbus.service.method(IFACE, in_signature='ssa{sv}', out_signature='u', sender_keyword='sender')
    def Inhibit(self, entry, reason, hints, sender=None):
        cookie = self.next
        self.next += 1
        self.cookies[cookie] = sender
        return cookie

    @dbus.service.method(IFACE, in_signature='u', sender_keyword='sender')
    def UnInhibit(self, cookie, sender=None):
        self.cookies.pop(int(cookie), None)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='ss', out_signature='v')
    def Get(self, interface, prop):
        if prop == 'Inhibited':
            return dbus.Boolean(args.inhibited or bool(self.cookies))
        raise dbus.exceptions.DBusException('no such property', name='org.freedesktop.DBus.Error.UnknownProperty')

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='s', out_signature='a{sv}')
    def GetAll(self, interface):
        return {'Inhibited': dbus.Boolean(args.inhibited or bool(self.cookies))}

    def owner_changed(self, name, old, new):
        if new == '':
            for cookie in [c for c, s in self.cookies.items() if s == name]:
                del self.cookies[cookie]


name = dbus.service.BusName(IFACE, bus)
server = Server()
GLib.MainLoop().run()
