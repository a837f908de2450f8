'''A GeoClue 2 stand-in for tests: the manager hands out one client, whose
Start publishes one location (parameters "latitude" and "longitude") and
signals LocationUpdated, or refuses access when "deny" is true.'''

import dbus

BUS_NAME = 'org.freedesktop.GeoClue2'
MAIN_OBJ = '/org/freedesktop/GeoClue2/Manager'
MAIN_IFACE = 'org.freedesktop.GeoClue2.Manager'
SYSTEM_BUS = True

CLIENT = '/org/freedesktop/GeoClue2/Client/1'
CLIENT_IFACE = 'org.freedesktop.GeoClue2.Client'
LOCATION = '/org/freedesktop/GeoClue2/Client/1/Location/1'
LOCATION_IFACE = 'org.freedesktop.GeoClue2.Location'


def load(mock, parameters):
    latitude = float(parameters.get('latitude', 52.52))
    longitude = float(parameters.get('longitude', 13.40))
    deny = bool(parameters.get('deny', False))

    if deny:
        start = ("raise dbus.exceptions.DBusException('Not allowed', "
                 "name='org.freedesktop.DBus.Error.AccessDenied')")
    else:
        start = f'''
if '{LOCATION}' not in objects:
    self.AddObject('{LOCATION}', '{LOCATION_IFACE}', {{
        'Latitude': dbus.Double({latitude}), 'Longitude': dbus.Double({longitude}),
        'Accuracy': dbus.Double(15000.0), 'Description': 'test'}}, [])
self.Set('{CLIENT_IFACE}', 'Active', True)
self.Set('{CLIENT_IFACE}', 'Location', dbus.ObjectPath('{LOCATION}'))
self.EmitSignal('{CLIENT_IFACE}', 'LocationUpdated', 'oo', [dbus.ObjectPath('/'), dbus.ObjectPath('{LOCATION}')])
'''
    get_client = f'''
if '{CLIENT}' not in objects:
    self.AddObject('{CLIENT}', '{CLIENT_IFACE}', {{
        'DesktopId': '', 'RequestedAccuracyLevel': dbus.UInt32(0), 'DistanceThreshold': dbus.UInt32(0),
        'Active': False, 'Location': dbus.ObjectPath('/')}}, [
        ('Start', '', '', {start!r}),
        ('Stop', '', '', "self.Set('{CLIENT_IFACE}', 'Active', False)"),
    ])
ret = dbus.ObjectPath('{CLIENT}')
'''
    mock.AddMethods(MAIN_IFACE, [('GetClient', '', 'o', get_client)])
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({
        'InUse': False, 'AvailableAccuracyLevel': dbus.UInt32(8)}, signature='sv'))
