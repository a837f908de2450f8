#!/usr/bin/env python3
"""Installs the build into a fresh temporary prefix and checks the installed
copy: the runtime layout (the same places as in the build tree, nothing else
installed), binaries free of build-tree RPATHs, the desktop entry and icon,
and that the installed app runs and draws the panel.

A temporary prefix lies outside /usr and /opt, so the installed app still
takes the development options the render needs. Prints each problem and
exits 1 when there is one."""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

APP_ID = 'com.ferrolin.quelby'
PANEL_SIZE = (600, 520)
PNG_SIGNATURE = b'\x89PNG\r\n\x1a\n'


def expected_files(datarootdir):
    return {
        'bin/quelby',
        'bin/quelby-gallery',
        'libexec/quelby/corvel-hook',
        'libexec/quelby/quelby-browser-host',
        'lib/quelby/libCorvelNowPlaying.so',
        'share/quelby/nowplaying.pl',
        'share/quelby/browser-extension/manifest.json',
        'share/quelby/browser-extension/background.js',
        'share/quelby/browser-extension/INSTALL.md',
        'share/quelby/integrations/catalog.json',
        f'{datarootdir}/applications/{APP_ID}.desktop',
        f'{datarootdir}/icons/hicolor/scalable/apps/{APP_ID}.svg',
    }


def installed_files(prefix):
    found = set()
    for dirpath, _, names in os.walk(prefix):
        for name in names:
            found.add(os.path.relpath(os.path.join(dirpath, name), prefix))
    return found


def png_size(path):
    """(width, height) from the PNG's IHDR chunk, or None when it is no PNG."""
    with open(path, 'rb') as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != PNG_SIGNATURE or head[12:16] != b'IHDR':
        return None
    return struct.unpack('>II', head[16:24])


def desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    keys, group = {}, None
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.strip()
            if line.startswith('['):
                group = line
            elif group == '[Desktop Entry]' and '=' in line and not line.startswith('#'):
                key, value = line.split('=', 1)
                keys[key.strip()] = value.strip()
    return keys


def check(args, prefix, scratch):
    problems = []
    install = subprocess.run([args.cmake, '--install', args.build, '--prefix', prefix],
                             capture_output=True, text=True)
    if install.returncode != 0:
        return [f'cmake --install failed ({install.returncode}): {install.stderr.strip()}']

    expected = expected_files(args.datarootdir)
    found = installed_files(prefix)
    for path in sorted(expected - found):
        problems.append(f'not installed: {path}')
    for path in sorted(found - expected):
        problems.append(f'installed but not part of the layout: {path}')

    binaries = ['bin/quelby', 'bin/quelby-gallery', 'libexec/quelby/corvel-hook', 'libexec/quelby/quelby-browser-host',
                'lib/quelby/libCorvelNowPlaying.so']
    for rel in binaries:
        path = os.path.join(prefix, rel)
        # A shared library need not be executable (Debian installs them 0644).
        if not os.path.isfile(path) or (not rel.endswith('.so') and not os.access(path, os.X_OK)):
            problems.append(f'{rel} is not an executable file')
            continue
        dynamic = subprocess.run([args.readelf, '-d', path], capture_output=True, text=True)
        for line in dynamic.stdout.splitlines():
            if '(RPATH)' in line or '(RUNPATH)' in line:
                problems.append(f'{rel} keeps a search path: {line.strip()}')
    if problems:
        return problems

    env = dict(os.environ)
    for name in ('XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_RUNTIME_DIR'):
        env[name] = os.path.join(scratch, name.lower())
        os.makedirs(env[name], mode=0o700)
    env['CORVEL_SOCKET'] = os.path.join(scratch, 'nobody-listens.sock')
    env['QT_QPA_PLATFORM'] = 'offscreen'

    # The hook tool always exits 0; anything else means the installed copy cannot start.
    hook = subprocess.run([os.path.join(prefix, 'libexec/quelby/corvel-hook'), 'claude'],
                          input=b'{}', env=env, capture_output=True, timeout=30)
    if hook.returncode != 0:
        problems.append(f'installed corvel-hook exits {hook.returncode}: {hook.stderr.decode(errors="replace")}')

    # The installed host loads the installed library; without a session bus
    # it says so in its one line.
    host = subprocess.run(['/usr/bin/perl', os.path.join(prefix, 'share/quelby/nowplaying.pl'),
                           os.path.join(prefix, 'lib/quelby/libCorvelNowPlaying.so')],
                          env={'CORVEL_NP_MODE': 'once'}, capture_output=True, timeout=30)
    if host.returncode != 0 or host.stdout != b'{"error":"no session bus"}\n':
        problems.append(f'installed now-playing host exits {host.returncode} with {host.stdout!r}')

    picture = os.path.join(scratch, 'panel.png')
    try:
        app = subprocess.run([os.path.join(prefix, 'bin/quelby'), '--allow-second', '--pin', '--state=compact',
                              '--demo', '--render=' + picture],
                             env=env, capture_output=True, timeout=120)
    except subprocess.TimeoutExpired:
        # It ignored --render (as a copy under /usr or /opt does) and kept running.
        problems.append('installed quelby did not end after drawing')
        return problems
    if app.returncode != 0:
        problems.append(f'installed quelby exits {app.returncode}: {app.stderr.decode(errors="replace")}')
    elif not os.path.isfile(picture) or os.path.getsize(picture) == 0:
        problems.append('installed quelby wrote no picture')
    else:
        size = png_size(picture)
        if size != PANEL_SIZE:
            problems.append(f'installed quelby drew {size}, not a PNG of {PANEL_SIZE}')

    entry_path = os.path.join(prefix, args.datarootdir, 'applications', APP_ID + '.desktop')
    validate = subprocess.run([args.desktop_file_validate, entry_path], capture_output=True, text=True)
    if validate.returncode != 0 or validate.stdout.strip():
        problems.append(f'desktop entry does not validate: {validate.stdout.strip()} {validate.stderr.strip()}')
    entry = desktop_entry(entry_path)
    program = entry.get('Exec', '').split(' ')[0]
    if not program or not os.path.isfile(os.path.join(prefix, 'bin', program)):
        problems.append(f'desktop entry starts "{program}", which is not installed in bin/')
    if entry.get('Icon') != APP_ID:
        problems.append(f'desktop entry names the icon "{entry.get("Icon")}", not the installed {APP_ID}')

    icon = os.path.join(prefix, args.datarootdir, 'icons/hicolor/scalable/apps', APP_ID + '.svg')
    try:
        root = ElementTree.parse(icon).getroot()
        if root.tag != '{http://www.w3.org/2000/svg}svg':
            problems.append(f'icon is no SVG document: root element {root.tag}')
    except ElementTree.ParseError as error:
        problems.append(f'icon does not parse: {error}')
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument('--cmake', required=True)
    parser.add_argument('--build', required=True, help='the build tree to install')
    parser.add_argument('--datarootdir', required=True, help='CMAKE_INSTALL_DATAROOTDIR of that build')
    parser.add_argument('--readelf', required=True)
    parser.add_argument('--desktop-file-validate', required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix='quelby-install-') as scratch:
        prefix = os.path.join(scratch, 'prefix')
        problems = check(args, prefix, scratch)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
