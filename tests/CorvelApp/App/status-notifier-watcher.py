#!/usr/bin/env python3
'''A StatusNotifierWatcher for tests, as a desktop's tray host offers it.

Owns org.kde.StatusNotifierWatcher on the session bus and prints, for every
item that registers, "REGISTERED <service>" and one line per picture the item
offers: "PIXMAP <width> <height> <left> <top> <right> <bottom>", the box of its
pixels that are at least half opaque ("PIXMAP <width> <height> none" when
there are none), then "DONE".'''

import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WATCHER = 'org.kde.StatusNotifierWatcher'
ITEM = 'org.kde.StatusNotifierItem'

# Written out, as clients read the properties through introspection.
INTROSPECTION = f'''<node>
  <interface name="{WATCHER}">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{{sv}}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>'''


def say(line):
    print(line, flush=True)


def opaque_box(width, height, data):
    # Each pixel is ARGB32 in network byte order: alpha first.
    xs, ys = [], []
    for y in range(height):
        for x in range(width):
            if data[(y * width + x) * 4] >= 128:
                xs.append(x)
                ys.append(y)
    if not xs:
        return 'none'
    return f'{min(xs)} {min(ys)} {max(xs)} {max(ys)}'


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, '/StatusNotifierWatcher')
        self.bus = bus
        self.items = []

    @dbus.service.method(WATCHER, in_signature='s', sender_keyword='sender')
    def RegisterStatusNotifierItem(self, service, sender=None):
        # The argument is a bus name, or an object path on the caller's connection.
        name, path = (sender, service) if service.startswith('/') else (service, '/StatusNotifierItem')
        self.items.append(name + path)
        self.StatusNotifierItemRegistered(name + path)
        GLib.idle_add(self.describe, name, path)

    @dbus.service.method(WATCHER, in_signature='s')
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature='s')
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='ss', out_signature='v')
    def Get(self, interface, prop):
        return self.GetAll(interface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature='s', out_signature='a{sv}')
    def GetAll(self, interface):
        return {'RegisteredStatusNotifierItems': dbus.Array(self.items, signature='s'),
                'IsStatusNotifierHostRegistered': dbus.Boolean(True),
                'ProtocolVersion': dbus.Int32(0)}

    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, in_signature='', out_signature='s')
    def Introspect(self):
        return INTROSPECTION

    def describe(self, name, path):
        say(f'REGISTERED {name}')
        item = self.bus.get_object(name, path)
        pixmaps = item.Get(ITEM, 'IconPixmap', dbus_interface=dbus.PROPERTIES_IFACE)
        for width, height, data in pixmaps:
            say(f'PIXMAP {int(width)} {int(height)} {opaque_box(int(width), int(height), bytes(data))}')
        say('DONE')
        return False


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    name = dbus.service.BusName(WATCHER, bus)  # the name is held while this object lives
    say('WATCHING')
    GLib.MainLoop().run()
    del watcher, name


if __name__ == '__main__':
    sys.exit(main())
