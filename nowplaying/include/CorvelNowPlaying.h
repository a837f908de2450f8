#ifndef CORVEL_NOW_PLAYING_H
#define CORVEL_NOW_PLAYING_H

/*
 * libCorvelNowPlaying: reads what plays now from the MPRIS media players on
 * the session bus and prints it as JSON lines on standard output. A host
 * process (the perl script nowplaying.pl) loads it and calls corvel_np_main.
 *
 * Environment:
 *   DBUS_SESSION_BUS_ADDRESS  the session bus; without it the one line
 *                             {"error":"no session bus"} is printed.
 *   CORVEL_NP_MODE            "send": send one command; "once": one cycle;
 *                             anything else (or unset): a line stream, one
 *                             cycle a second, until the process ends.
 *   CORVEL_NP_COMMAND         send mode: the command number (atoi), below.
 *   CORVEL_NP_PID             send mode, optional: only a player owned by this
 *                             process id is addressed.
 *   CORVEL_NP_TITLE           send mode, optional: the player's current title
 *                             must equal it (a seek never reaches another track).
 *   CORVEL_NP_POSITION        send mode, seek: the position in seconds.
 *
 * Send-mode commands, each addressed to the now-playing player (the one that
 * plays, else the one active most recently), answered by {"sent":true|false}:
 *
 *   number  command   MPRIS method (org.mpris.MediaPlayer2.Player)
 *   0       play      Play
 *   1       pause     Pause
 *   2       toggle    PlayPause
 *   3       stop      Stop
 *   4       next      Next
 *   5       previous  Previous
 *   6       seek      SetPosition(mpris:trackid, CORVEL_NP_POSITION in us)
 *
 * Any other number, no player, or a refused call gives {"sent":false}.
 *
 * Stream lines: {"playing":bool,"pid":int} always; "title", "artist" (the
 * artists joined by ", "), "album", "duration" and "elapsed" (seconds) when
 * the player gives them; "artwork" (standard Base64 of the image file's
 * bytes) only in a line that carries new artwork; "artworkURL" when the
 * player names its artwork by an https address, which the app fetches.
 * Texts are capped (np_text.h).
 */

#ifdef __cplusplus
extern "C" {
#endif

enum corvel_np_command {
    CORVEL_NP_PLAY = 0,
    CORVEL_NP_PAUSE = 1,
    CORVEL_NP_TOGGLE = 2,
    CORVEL_NP_STOP = 3,
    CORVEL_NP_NEXT = 4,
    CORVEL_NP_PREVIOUS = 5,
    CORVEL_NP_SEEK = 6
};

/* Runs the mode that CORVEL_NP_MODE names on the caller's thread; returns
 * after an error line, a sent command or one "once" cycle; a stream never
 * returns. */
__attribute__((visibility("default"))) void corvel_np_main(void);

#ifdef __cplusplus
}
#endif

#endif
