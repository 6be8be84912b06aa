#!/usr/bin/env python3
"""Every #include of the programs' sources goes down the folder layers below,
never up or sideways, so that the folders include each other in one
direction. A folder belongs to the layer with the longest matching prefix,
but for reelforge/core/ (player/ aside): its files are split by library as
the source lists of reelforge/CMakeLists.txt split them, so that a file
including a header of a library its program does not link fails here, not
only at the link. A file of core/ in none of the lists fails too.

    checkincludes.py SOURCE_DIR
"""
import os
import re
import sys

# Include roots, searched in this order after the including file's folder.
ROOTS = ['reelforge', 'kelkit/src', 'kelbase/src', 'reelworker']

# The CMake lists that split reelforge/core/, and the layer of each.
CORE_LISTS = {
    'core_media': 'core/media',  # both programs
    'core_conversion': 'core/conversion',  # the worker
    'core_gui': 'core/gui',  # the GUI
}
CORE_LISTS_FILE = 'reelforge/CMakeLists.txt'

# (layer, folder prefixes, layers it may include besides itself)
LAYERS = [
    ('kelbase', ['kelbase/src/'], []),
    ('kelkit/utils', ['kelkit/src/utils/'], ['kelbase']),
    # The windows' requests to the window system, below the windows that
    # make them.
    ('kelkit/windows/platform', ['kelkit/src/windows/platform/'], ['kelbase', 'kelkit/utils']),
    # The framework's styles, painting, animators, widgets, event filters,
    # windows and application object reach each other through their global
    # accessors, so they form one layer.
    ('kelkit', ['kelkit/src/'], ['kelbase', 'kelkit/utils', 'kelkit/windows/platform']),
    ('kelkit/layouts', ['kelkit/src/layouts/'],
     ['kelbase', 'kelkit/utils', 'kelkit/windows/platform', 'kelkit']),
    ('kelkit/itemviews', ['kelkit/src/itemviews/'],
     ['kelbase', 'kelkit/utils', 'kelkit/windows/platform', 'kelkit', 'kelkit/layouts']),
    ('kelkit/servicepages', ['kelkit/src/servicepages/'],
     ['kelbase', 'kelkit/utils', 'kelkit/windows/platform', 'kelkit', 'kelkit/layouts',
      'kelkit/itemviews']),
    # The media time unit and its conversions: one header of plain arithmetic
    # that every layer of the media code reads, the overlays' SRT times too.
    ('mediatime', ['reelforge/core/mediatime.h'], []),
    ('pip', ['reelforge/datamodel/pip/'], ['kelbase', 'mediatime']),
    ('metrics', ['reelforge/metrics/'], ['kelbase']),
    # Split into the layers of CORE_LISTS by core_layers().
    ('core', ['reelforge/core/'], []),
    ('core/media', [], ['kelbase', 'mediatime', 'pip']),
    ('core/conversion', [], ['kelbase', 'mediatime', 'pip', 'core/media']),
    ('core/gui', [], ['kelbase', 'mediatime', 'pip', 'metrics', 'core/media']),
    ('core/player', ['reelforge/core/player/'],
     ['kelbase', 'mediatime', 'pip', 'metrics', 'core/media', 'core/gui']),
    ('shared', ['reelforge/shared/'],
     ['kelbase', 'kelkit*', 'mediatime', 'pip', 'metrics', 'core/media', 'core/gui',
      'core/player']),
    ('datamodel', ['reelforge/datamodel/'],
     ['kelbase', 'kelkit*', 'mediatime', 'pip', 'metrics', 'core/media', 'core/gui',
      'core/player', 'shared']),
    ('gui', ['reelforge/'],
     ['kelbase', 'kelkit*', 'mediatime', 'pip', 'metrics', 'core/media', 'core/gui',
      'core/player', 'shared', 'datamodel']),
    ('reelworker', ['reelworker/'],
     ['kelbase', 'mediatime', 'pip', 'core/media', 'core/conversion']),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
CMAKE_SET = re.compile(r'^\s*set\((\w+)\s([^)]*)\)', re.MULTILINE)


def core_layers(top):
    """Maps each file named by CORE_LISTS, as a path from SOURCE_DIR, to its
    layer. The lists name files from the folder of their CMakeLists.txt."""
    folder = os.path.dirname(CORE_LISTS_FILE)
    with open(os.path.join(top, CORE_LISTS_FILE), encoding='utf-8') as f:
        text = f.read()
    layers = {}
    for match in CMAKE_SET.finditer(text):
        layer = CORE_LISTS.get(match.group(1))
        if layer:
            for word in match.group(2).split():
                layers[os.path.join(folder, word)] = layer
    return layers


def layer_of(path, core):
    best = None
    for name, prefixes, _ in LAYERS:
        for prefix in prefixes:
            if path.startswith(prefix) and (best is None or len(prefix) > len(best[1])):
                best = (name, prefix)
    if best and best[0] == 'core':
        return core.get(path)
    return best[0] if best else None


def allowed(source, target):
    if source == target:
        return True
    for name, _, below in LAYERS:
        if name == source:
            return any(target == b or (b.endswith('*') and target.startswith(b[:-1]))
                       for b in below)
    return False


def resolve(top, path, kind, name):
    candidates = [os.path.join(os.path.dirname(path), name)] if kind == '"' else []
    candidates += [os.path.join(root, name) for root in ROOTS]
    for candidate in candidates:
        candidate = os.path.normpath(candidate)
        if os.path.isfile(os.path.join(top, candidate)):
            return candidate
    return None


def main(top):
    failures = 0
    core = core_layers(top)
    missing = set(CORE_LISTS.values()) - set(core.values())
    if missing:
        print(f'FAIL: {CORE_LISTS_FILE} has no list for {", ".join(sorted(missing))}')
        return 1
    for root in ROOTS:
        for folder, _, files in os.walk(os.path.join(top, root)):
            for file in sorted(files):
                if not file.endswith(('.h', '.cpp')):
                    continue
                path = os.path.relpath(os.path.join(folder, file), top)
                source = layer_of(path, core)
                if source is None and path.startswith('reelforge/core/'):
                    print(f'FAIL: {path} is in none of the core/ lists of {CORE_LISTS_FILE}')
                    failures += 1
                    continue
                with open(os.path.join(top, path), encoding='utf-8', errors='replace') as f:
                    for number, line in enumerate(f, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target_path = resolve(top, path, match.group(1), match.group(2))
                        if not target_path:
                            continue
                        target = layer_of(target_path, core)
                        if not allowed(source, target):
                            print(f'FAIL: {path}:{number} includes {target_path}: '
                                  f'{source} may not include {target}')
                            failures += 1
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))
