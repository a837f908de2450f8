#!/usr/bin/env python3
'''Opens the status item's menu over D-Bus (com.canonical.dbusmenu) as a
desktop's tray host does when the user clicks the item, and clicks an entry.

  status-menu.py labels          prints "LABELS <label>|<label>|..."
  status-menu.py click <label>   prints "CLICKED <label>", or "MISSING <label>"

The item is the first one the tray host (status-notifier-watcher.py) lists. Labels are
compared without mnemonic marks.'''

import sys

import dbus

ITEM = 'org.kde.StatusNotifierItem'
WATCHER = 'org.kde.StatusNotifierWatcher'
MENU = 'com.canonical.dbusmenu'


def entries(layout):
    _, properties, children = layout
    label = str(properties.get('label', '')).replace('_', '').replace('&', '')
    found = [(label, int(layout[0]))] if label else []
    for child in children:
        found += entries(child)
    return found


def main():
    bus = dbus.SessionBus()
    watcher = bus.get_object(WATCHER, '/StatusNotifierWatcher')
    items = watcher.Get(WATCHER, 'RegisteredStatusNotifierItems', dbus_interface=dbus.PROPERTIES_IFACE)
    if not items:
        print('NO ITEM', flush=True)
        return 1
    # "<bus name><object path>", as the watcher lists them.
    name, slash, path = str(items[0]).partition('/')
    item = bus.get_object(name, slash + path)
    menu_path = item.Get(ITEM, 'Menu', dbus_interface=dbus.PROPERTIES_IFACE)
    menu = dbus.Interface(bus.get_object(name, menu_path), MENU)
    # The menu is filled when it is about to show.
    menu.AboutToShow(0)
    _, layout = menu.GetLayout(0, -1, [])
    found = entries(layout)
    if sys.argv[1] == 'labels':
        print('LABELS ' + '|'.join(label for label, _ in found), flush=True)
        return 0
    wanted = sys.argv[2]
    for label, ident in found:
        if label == wanted:
            menu.Event(ident, 'clicked', dbus.Int32(0, variant_level=1), dbus.UInt32(0))
            print('CLICKED ' + wanted, flush=True)
            return 0
    print('MISSING ' + wanted, flush=True)
    return 1


if __name__ == '__main__':
    sys.exit(main())
