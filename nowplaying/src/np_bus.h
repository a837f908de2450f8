#ifndef NP_BUS_H
#define NP_BUS_H

#include "np_cycle.h"

#include <dbus/dbus.h>
#include <stdio.h>

/* A private connection to the session bus that DBUS_SESSION_BUS_ADDRESS
 * names (nothing is ever launched); NULL without one. */
DBusConnection* np_bus_open(void);
void np_bus_close(DBusConnection* c);

/* Every MPRIS player on the bus, sorted by bus name, each request waiting at
 * most `timeout_ms`; a player whose answers did not come counts as stopped.
 * 0 when the connection is gone. */
int np_bus_players(DBusConnection* c, int timeout_ms, np_player** players, size_t* n);

/* Calls one of the commands of CorvelNowPlaying.h on a player; 1 when the
 * player answered without an error. */
int np_bus_command(DBusConnection* c, const np_player* p, int command, double position, int timeout_ms);

/* Seconds of the monotonic clock. */
double np_now(void);

/* Runs `cycles` cycles (negative: until the connection or the output ends),
 * writing the lines to `out` and sleeping `interval` seconds between them. */
void np_stream(DBusConnection* c, FILE* out, double interval, long cycles);

/* Send mode as the environment describes it (see CorvelNowPlaying.h). */
void np_send(DBusConnection* c, FILE* out);

#endif
