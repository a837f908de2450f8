#!/usr/bin/env python3
"""Checks the app's layering: every include of an app header is written from
the one include root (CorvelApp/) and never reaches a higher layer; every QML
import of our own modules reaches only a lower one. Prints each offence and
exits 1 when there is one."""
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'CorvelApp')

# Bottom to top. Folders on one rank may not use each other.
# The main window sits on the panel's views: its Corvel section previews the
# panel with the panel's own outline and page symbols.
LAYERS = [['Platform'], ['Base'], ['Modules'], ['Panel'], ['UI/Kit'], ['UI/PanelParts', 'UI/Shield'], ['UI/PanelViews'],
          ['UI/Main'], ['UI/Gallery', 'App']]
# The QML module each UI folder builds.
MODULES = {'Modules': 'Quelby.Modules', 'Panel': 'Quelby.Panel', 'UI/Kit': 'Quelby.Kit',
           'UI/PanelParts': 'Quelby.PanelParts', 'UI/Shield': 'Quelby.Shield', 'UI/PanelViews': 'Quelby.PanelViews',
           'UI/Main': 'Quelby.Main'}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)
IMPORT = re.compile(r'^\s*import\s+(Quelby(?:\.\w+)+)', re.M)


def layer_of(path):
    """(rank, folder) of a path relative to CorvelApp/, or None outside the layers."""
    for rank, folders in enumerate(LAYERS):
        for folder in folders:
            if path == folder or path.startswith(folder + '/'):
                return rank, folder
    return None


def main():
    problems = []
    module_rank = {MODULES[f]: layer_of(f)[0] for f in MODULES}
    for dirpath, _, names in os.walk(ROOT):
        for name in sorted(names):
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, ROOT)
            own = layer_of(rel)
            if own is None or not name.endswith(('.h', '.cpp', '.qml')):
                continue
            text = open(full, encoding='utf-8').read()
            if name.endswith('.qml'):
                for uri in IMPORT.findall(text):
                    rank = module_rank.get(uri)
                    if rank is None:
                        problems.append(f'{rel}: imports unknown module {uri}')
                    elif rank > own[0] or (rank == own[0] and MODULES.get(own[1]) != uri):
                        problems.append(f'{rel}: imports {uri}, which is not below {own[1]}')
                continue
            for target in INCLUDE.findall(text):
                if target.endswith('.moc') or target.startswith(('moc_', 'ui_')):
                    continue
                if os.path.isfile(os.path.join(dirpath, target)) and not os.path.isfile(os.path.join(ROOT, target)):
                    problems.append(f'{rel}: includes "{target}" by its own folder; write it from CorvelApp/')
                    continue
                if not os.path.isfile(os.path.join(ROOT, target)):
                    continue  # a system, Qt or core header
                other = layer_of(target)
                if other is None:
                    problems.append(f'{rel}: includes "{target}", which belongs to no layer')
                elif other[0] > own[0] or (other[0] == own[0] and other[1] != own[1]):
                    problems.append(f'{rel}: includes "{target}" of {other[1]}, above {own[1]} or beside it')
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
