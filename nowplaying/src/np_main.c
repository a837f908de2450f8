/*
 * Opens the session bus and runs the mode CORVEL_NP_MODE names: send, once (a single cycle), or
 * for any other or no value the endless stream.
 */
#include "CorvelNowPlaying.h"
#include "np_bus.h"

#include <stdlib.h>
#include <string.h>

void corvel_np_main(void)
{
    const char* mode = getenv("CORVEL_NP_MODE");
    DBusConnection* c = np_bus_open();
    if (!c) {
        fputs("{\"error\":\"no session bus\"}\n", stdout);
        fflush(stdout);
        return;
    }
    if (mode && strcmp(mode, "send") == 0)
        np_send(c, stdout);
    else
        np_stream(c, stdout, 1.0, mode && strcmp(mode, "once") == 0 ? 1 : -1);
    np_bus_close(c);
}
