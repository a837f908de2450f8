#!/usr/bin/python3
"""What a hostile media player costs the now-playing host and the app.

Starts a private session bus and one fake MPRIS player on it (python3-dbus),
then runs the now-playing host (the system's perl with the host script and the
library) and, unless --host-only, the app offscreen on that bus, and prints
what they did: memory, CPU time, line sizes, whether a non-image file went out
as artwork, and how long the app took to end after SIGTERM.

  bench/hostile-player.py [--build build/dev] [--seconds 8] CASE...

Cases:
  title     a 1,000,000-character title
  flood     a 20 MB title and 100,000 artists
  stopped-flood  the same from a stopped player (which the app polls itself)
  escape    a file:// artwork address of 1 MB with a bad % escape
  secret    a file:// artwork address naming a file that is no image
"""
import argparse
import base64
import os
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def serve(case, secret_path):
    """The fake player; runs in a child process of its own."""
    import dbus
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    title, artists, art = "Hostile", ["Someone"], ""
    if case == "title":
        title = "t" * 1_000_000
    elif case in ("flood", "stopped-flood"):
        title = "t" * 20_000_000
        artists = ["a" * 8 for _ in range(100_000)]
    elif case == "escape":
        art = "file:///" + "a" * 1_000_000 + "%zz"
    elif case == "secret":
        art = "file://" + secret_path
    metadata = dbus.Dictionary({
        "mpris:trackid": dbus.ObjectPath("/track/1"),
        "xesam:title": title,
        "xesam:artist": dbus.Array(artists, signature="s"),
        "mpris:length": dbus.Int64(200_000_000),
    }, signature="sv")
    if art:
        metadata["mpris:artUrl"] = art
    player = {"PlaybackStatus": "Stopped" if case == "stopped-flood" else "Playing", "Metadata": metadata, "Position": dbus.Int64(1_000_000),
              "Rate": 1.0}
    root = {"Identity": "Hostile", "DesktopEntry": "hostile", "CanRaise": False}

    class Player(dbus.service.Object):
        @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="s", out_signature="a{sv}")
        def GetAll(self, interface):
            return player if interface.endswith(".Player") else root

        @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
        def Get(self, interface, name):
            return (player if interface.endswith(".Player") else root)[name]

    name = dbus.service.BusName("org.mpris.MediaPlayer2.hostile", bus)
    Player(bus, "/org/mpris/MediaPlayer2")
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name


def proc_stat(pid):
    """(resident KB, CPU seconds) of a process."""
    rss = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                rss = int(line.split()[1])
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return rss, (int(fields[11]) + int(fields[12])) / ticks


def run_host(build, env, seconds, secret_bytes):
    host = subprocess.Popen(["/usr/bin/perl", f"{build}/share/quelby/nowplaying.pl",
                             f"{build}/lib/quelby/libCorvelNowPlaying.so"],
                            env=dict(env, CORVEL_NP_MODE="stream"), stdout=subprocess.PIPE)
    os.set_blocking(host.stdout.fileno(), False)
    out = bytearray()
    rss = []
    start = time.monotonic()
    while time.monotonic() - start < seconds and host.poll() is None:
        time.sleep(0.5)
        try:
            rss.append(proc_stat(host.pid)[0])
        except FileNotFoundError:
            break
        chunk = host.stdout.read()
        if chunk:
            out += chunk
    host.terminate()
    host.wait()
    out += host.stdout.read() or b""
    lines = [l for l in bytes(out).split(b"\n") if l]
    sent = [base64.b64decode(l.split(b'"artwork":"')[1].split(b'"')[0]) for l in lines if b'"artwork":"' in l]
    leaked = secret_bytes and any(secret_bytes in art for art in sent)
    print(f"  host: {len(lines)} lines, longest {max((len(l) for l in lines), default=0)} bytes, "
          f"resident {rss[0] if rss else 0} -> {rss[-1] if rss else 0} KB"
          + (f", the secret file {'WAS' if leaked else 'was not'} sent as artwork" if secret_bytes else ""))


def run_app(build, env, seconds, home):
    app = subprocess.Popen([f"{build}/bin/quelby", "--allow-second", "--pin", "--state=expanded", "--page=media"],
                           env=dict(env, QT_QPA_PLATFORM="offscreen", HOME=home, XDG_CONFIG_HOME=f"{home}/config",
                                    XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache"),
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    if app.poll() is not None:
        print(f"  app: ended early with status {app.returncode}")
        return
    rss, cpu = proc_stat(app.pid)
    sent = time.monotonic()
    app.send_signal(signal.SIGTERM)
    try:
        app.wait(timeout=20)
        ended = f"ended {time.monotonic() - sent:.2f} s after SIGTERM"
    except subprocess.TimeoutExpired:
        app.kill()
        app.wait()
        ended = "still running 20 s after SIGTERM (killed)"
    print(f"  app: {cpu:.1f} s of CPU in {seconds} s, resident {rss // 1024} MB, {ended}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build/dev"))
    parser.add_argument("--seconds", type=float, default=8)
    parser.add_argument("--host-only", action="store_true")
    parser.add_argument("--serve", help=argparse.SUPPRESS)
    parser.add_argument("--secret", help=argparse.SUPPRESS)
    parser.add_argument("cases", nargs="*", default=["title", "flood", "escape", "secret"])
    args = parser.parse_args()
    if args.serve:
        serve(args.serve, args.secret)
        return
    with tempfile.TemporaryDirectory() as home:
        secret = os.path.join(home, "id_ed25519")
        secret_bytes = b"-----BEGIN OPENSSH PRIVATE KEY-----\nnot a real key\n"
        with open(secret, "wb") as f:
            f.write(secret_bytes)
        daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                                  stdout=subprocess.PIPE, text=True)
        address = daemon.stdout.readline().strip()
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DBUS_SESSION_BUS_ADDRESS": address}
        try:
            for case in args.cases:
                print(case)
                player = subprocess.Popen([sys.executable, __file__, "--serve", case, "--secret", secret],
                                          env=env, stdout=subprocess.PIPE, text=True)
                player.stdout.readline()
                try:
                    run_host(args.build, env, args.seconds, secret_bytes if case == "secret" else b"")
                    if not args.host_only:
                        run_app(args.build, env, args.seconds, home)
                finally:
                    player.terminate()
                    player.wait()
        finally:
            daemon.terminate()
            daemon.wait()


if __name__ == "__main__":
    main()
