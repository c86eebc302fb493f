#!/usr/bin/python3
"""Our desktop handling against GLib's own (python3-gi), case by case.

  glib_agreement.py exec --tool PATH   what the workspace starts for an Exec line, against
                                       what Gio.DesktopAppInfo starts (a recording program
                                       as the Exec target tells both)
  glib_agreement.py mime --tool PATH   the MIME type we give a file, against
                                       Gio.content_type_guess on its name and first bytes

Everything runs under a temporary HOME and XDG folders, with no session bus. A case that
is marked with a reason is one where the freedesktop.org desktop entry standard leaves the result to
the implementation or where GLib lets a file name become shell syntax; every other case
must agree.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

US, RS = '\x1f', '\x1e'

# Prints "$0 US $# US args joined by US" and a record separator in one write, so that the
# records of processes started side by side never mix.
RECORDER = """#!/bin/sh
IFS=$(printf '\\037')
printf '%s\\036' "$0$IFS$#$IFS$*"
"""

FILES = [
    '/music/plain.m4a',
    '/music/A Song #1.m4a',
    "/music/It's a $5; \"deal\".m4a",
    '/music/$(touch PWN).m4a',
    '/music/`id` & | ; < > *.m4a',
    '/music/back\\slash.m4a',
    '/music/ünïcødé 日本.m4a',
    '/music/100% %f %%.m4a',
    '/music/-dash --opt.m4a',
    "/music/''\"\"\\'.m4a",
]


def holds(*characters):
    return lambda name: any(c in name for c in characters)


def always(_name):
    return True


GLIB_IN_QUOTES = ('GLib reads its own quoting of the name again inside the quotes: a name with " or \\ '
                  'loses or changes characters')
# Exec templates with a file code, each run with every file name: (line, reason, when).
FILE_TEMPLATES = [
    ('{r} %f', None, None),
    ('{r} --file=%f', None, None),
    ('{r} %F', None, None),
    ('{r} %F --end', None, None),
    ('{r} a%fb', None, None),
    ('{r} -x', None, None),  # no file code: the file comes last
    ('{r} "%f"', GLIB_IN_QUOTES, holds('"', '\\')),
    ('{r} "--title=%f"', GLIB_IN_QUOTES, holds('"', '\\')),
    ('sh -c "{r} %f"', GLIB_IN_QUOTES, holds('"', '\\')),
    ('sh -c "exec {r} %f --x"', GLIB_IN_QUOTES, holds('"', '\\')),
    ('sh -c "{r} %F"', GLIB_IN_QUOTES, holds('"', '\\')),
    ("sh -c \"{r} '%f'\"",
     "GLib's quotes close the shell's single quotes around the name: blanks split it and $( ) runs",
     holds(' ', '$', '`', '&', '|', ';', '<', '>', '*', "'", '"', '\\', '#')),
    ('sh -c "{r} \\\\"%f\\\\""',
     "GLib's single quotes stand inside the shell's double quotes: they reach the program",
     always),
    ('{r} %u', 'GLib passes a local file as its path; %u allows a path or a file: URL', always),
    ('{r} --uri %U', 'GLib passes a local file as its path; %U allows a path or a file: URL', always),
]

DEPRECATED = 'the desktop entry standard drops the deprecated %d %D %n %N; GLib still fills them from the file'
# Exec lines without a file code, each run without a file and with one.
PLAIN_LINES = [
    ('{r} --title ""', None),
    ('{r} "a b" c', None),
    ('{r}   a\tb', None),
    ('{r} a\\sb "c\\sd"', None),
    ('{r} "\\\\$HOME"', None),
    ('{r} "\\\\`x\\\\`"', None),
    ('{r} "\\\\\\\\"', None),
    ('{r} "a\\\\"b"', None),
    ('{r} a\\\\"b', None),
    ('{r} a\\\\ b', None),
    ('{r} \\\\\\\\', None),
    ('{r} "a\\\\nb"', None),
    ('{r} 100%%', None),
    ('{r} "%%f"', None),
    ('{r} %c', None),
    ('{r} "%c"', None),
    ('{r} --name=%c', None),
    ('{r} %k', None),
    ('{r} %i', None),
    ('{r} "%i"', None),
    ('{r} %d %D %n %N %v %m', DEPRECATED),
    ('{r} --dir %d', DEPRECATED),
    ('{r} a"b c"d', None),
    ('{r} "x"y"z"', None),
    ('{r} """"', None),
    ('{r} ""', None),
    ('{r} $HOME `x` ~/y', None),
    ('{r} a;b|c&d', None),
    ('{r} "unterminated', None),
    ("{r} 'single quoted'", 'only double quotes quote in a desktop entry; GLib takes single quotes too'),
    ('{r} #x', 'GLib reads # as the start of a comment'),
    ('{r} %z', 'an unknown field code makes the entry invalid here; GLib drops it'),
    ('{r} --f=%F', '%F must stand alone; GLib splits the word'),
    ('{r} 100%', 'a lone % at the end is malformed here; GLib keeps it'),
]

LOCALES = [
    {'LANGUAGE': 'fr'},
    {'LANG': 'fr_CA.UTF-8'},
    {'LANG': 'fr_FR.UTF-8'},
    {'LC_ALL': 'sr_RS.UTF-8@latin'},
    {'LC_MESSAGES': 'fr_CA', 'LANG': 'de_DE.UTF-8'},
    {'LANGUAGE': 'de:fr_CA', 'LANG': 'en_US.UTF-8'},
    {'LANGUAGE': 'fr', 'LANG': 'C'},
    {'LANG': 'de_DE.UTF-8'},
]


def exec_cases():
    cases = []
    for line, reason, when in FILE_TEMPLATES:
        for name in FILES:
            cases.append({'exec': line, 'files': [name], 'reason': reason if reason and when(name) else None})
    for line, reason, when in FILE_TEMPLATES[:7] + FILE_TEMPLATES[10:11]:
        cases.append({'exec': line, 'files': FILES[:3], 'reason': reason if reason and any(map(when, FILES[:3])) else None})
    for line, reason in PLAIN_LINES:
        for files in ([], FILES[:1]):
            cases.append({'exec': line, 'files': files, 'reason': reason})
    for env in LOCALES:
        cases.append({'exec': '{r} %c', 'files': [], 'env': env, 'reason': None})
    return cases


def parse_records(text, root):
    """{case: sorted argument vectors} from the recorders' output."""
    found = {}
    for record in text.split(RS):
        if not record:
            continue
        parts = record.split(US)
        case = os.path.basename(os.path.dirname(parts[0]))
        count = int(parts[1])
        found.setdefault(case, []).append(parts[2:] if count else [])
    return {k: sorted(v) for k, v in found.items()}


GLIB_LAUNCHER = r"""
import json, os, sys, warnings
warnings.simplefilter('ignore')
import gi
gi.require_version('Gio', '2.0')
from gi.repository import Gio, GLib
base = dict(os.environ)
for job in json.load(sys.stdin):
    os.environ.clear()
    os.environ.update(base)
    os.environ.update(job['env'])
    try:
        info = Gio.DesktopAppInfo.new_from_filename(job['entry'])
    except TypeError:  # GLib refuses the entry
        info = None
    if info is None:
        continue
    try:
        info.launch_uris([Gio.File.new_for_path(f).get_uri() for f in job['files']], None)
    except GLib.Error as e:
        print(job['entry'], e.message, file=sys.stderr)
"""


def base_environment(root):
    env = {
        'PATH': os.environ.get('PATH', '/usr/bin:/bin'),
        'HOME': root + '/home',
        'XDG_DATA_HOME': root + '/data',
        'XDG_DATA_DIRS': root + '/sys',
        'XDG_CONFIG_HOME': root + '/config',
        'XDG_CONFIG_DIRS': root + '/sysconfig',
        'XDG_CACHE_HOME': root + '/cache',
        'DBUS_SESSION_BUS_ADDRESS': 'unix:path=' + root + '/no-bus',
        'GIO_USE_VFS': 'local',
        'LANG': 'C.UTF-8',
    }
    for v in ('ASAN_OPTIONS', 'UBSAN_OPTIONS', 'TSAN_OPTIONS', 'LSAN_OPTIONS'):
        if v in os.environ:
            env[v] = os.environ[v]
    for d in ('home', 'data/applications', 'sys', 'config', 'sysconfig', 'cache', 'work', 'bin'):
        os.makedirs(os.path.join(root, d), exist_ok=True)
    return env


def run_exec(tool, root):
    env = base_environment(root)
    recorder = os.path.join(root, 'rec')
    with open(recorder, 'w') as f:
        f.write(RECORDER)
    os.chmod(recorder, 0o755)
    cases = exec_cases()
    jobs = []
    ours = {}
    for number, case in enumerate(cases):
        name = 'c%03d' % number
        os.makedirs(os.path.join(root, 'bin', name))
        target = os.path.join(root, 'bin', name, 'rec')
        os.symlink(recorder, target)
        entry = os.path.join(root, 'data/applications', name + '.desktop')
        with open(entry, 'w', encoding='utf-8') as f:
            f.write('[Desktop Entry]\nType=Application\nName=Melvano Test\nName[fr]=Melvano FR\n'
                    'Name[fr_CA]=Melvano CA\nName[sr@latin]=Melvano SR\nIcon=melvano icon\n'
                    'Path=%s\nExec=%s\n' % (root + '/work', case['exec'].replace('{r}', target)))
        case['name'] = name
        case_env = dict(env)
        case_env.update(case.get('env', {}))
        jobs.append({'entry': entry, 'files': case['files'], 'env': case.get('env', {})})
        run = subprocess.run([tool, 'launch', entry] + case['files'], env=case_env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        ours.update(parse_records(run.stdout.decode('utf-8', 'surrogateescape'), root))
        if b'ERROR: AddressSanitizer' in run.stderr or b'runtime error:' in run.stderr:
            sys.exit('sanitizer report for %s:\n%s' % (case['exec'], run.stderr.decode(errors='replace')))
    # Every hostile name has been through a shell here: none may have run a command.
    ran_command = os.path.exists(root + '/work/PWN')
    glib_run = subprocess.run([sys.executable, '-c', GLIB_LAUNCHER], input=json.dumps(jobs).encode(), env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=root + '/work', timeout=300)
    glib = parse_records(glib_run.stdout.decode('utf-8', 'surrogateescape'), root)
    if glib_run.stderr:
        print('GLib said:', glib_run.stderr.decode(errors='replace'))

    agree, allowed, faults = 0, [], []
    for case in cases:
        mine, theirs = ours.get(case['name'], []), glib.get(case['name'], [])
        shell = None
        try:
            from gi.repository import GLib
            shell = GLib.shell_parse_argv(case['exec'])[1]
        except Exception as e:  # noqa: BLE001 - any parse failure is shown as it is
            shell = 'unparsable: %s' % e
        if mine == theirs:
            agree += 1
        elif case['reason']:
            allowed.append((case, mine, theirs))
        else:
            faults.append((case, mine, theirs, shell))
    print('%d of %d Exec-line cases agree with GLib; %d differ where allowed:' % (agree, len(cases), len(allowed)))
    for case, mine, theirs in allowed:
        print('  %r %r: %s' % (case['exec'], case['files'], case['reason']))
    for case, mine, theirs, shell in faults:
        print('DIFFERS %r files=%r env=%r\n  ours: %r\n  GLib: %r\n  GLib.shell_parse_argv: %r'
              % (case['exec'], case['files'], case.get('env'), mine, theirs, shell))
    if ran_command:
        print('A FILE NAME RAN A COMMAND: %s/work/PWN was made while our side ran' % root)
    return not faults and not ran_command


def simple_globs():
    """(glob, type, case-sensitive) of every simple "*.ext" glob of a video, audio or image type."""
    globs = []
    with open('/usr/share/mime/globs2', encoding='utf-8') as f:
        for line in f:
            if line.startswith('#'):
                continue
            fields = line.rstrip('\n').split(':')
            if len(fields) < 3 or not fields[1].split('/')[0] in ('video', 'audio', 'image'):
                continue
            glob = fields[2]
            if re.fullmatch(r'\*\.[^*?\[\]]+', glob):
                globs.append((glob, fields[1], len(fields) > 3 and 'cs' in fields[3]))
    return globs


GLIB_GUESSER = r"""
import json, sys, warnings
warnings.simplefilter('ignore')
import gi
gi.require_version('Gio', '2.0')
from gi.repository import Gio
out = []
for path in json.load(sys.stdin):
    name = path.rsplit('/', 1)[1]
    with open(path, 'rb') as f:
        data = f.read(4096)
    kind, _ = Gio.content_type_guess(name, data)
    out.append(Gio.content_type_get_mime_type(kind) or kind)
print(json.dumps(out))
"""

# Files whose names are ambiguous or say nothing: ffmpeg's output options.
MADE = [
    ('clip.ts', ['-c:v', 'mpeg2video', '-f', 'mpegts']),
    ('clip.ogg', ['-c:v', 'libtheora', '-f', 'ogg']),
    ('song.ogg', ['-vn', '-c:a', 'libvorbis', '-f', 'ogg']),
    ('song.oga', ['-vn', '-c:a', 'flac', '-f', 'ogg']),
    ('clip.m2v', ['-c:v', 'mpeg2video', '-f', 'mpeg2video']),
    ('001.vdr', ['-c:v', 'mpeg2video', '-f', 'vob']),
    ('no-extension', ['-c:v', 'mpeg4', '-f', 'mp4']),
    ('audio-without-name', ['-vn', '-c:a', 'flac', '-f', 'flac']),
    ('clip.mp4.part', ['-c:v', 'mpeg4', '-f', 'mp4']),
    ('CLIP.TS', ['-c:v', 'mpeg2video', '-f', 'mpegts']),
    ('clip.webm', ['-c:v', 'libvpx', '-f', 'webm']),
    ('clip.mkv', ['-c:v', 'mpeg4', '-f', 'matroska']),
]


def run_mime(tool, root):
    env = base_environment(root)
    env['XDG_DATA_DIRS'] = '/usr/share'
    folder = os.path.join(root, 'files')
    os.makedirs(folder)
    paths = []
    names = set()
    for glob, _kind, case_sensitive in simple_globs():
        extension = glob[2:]
        spellings = {extension, extension.lower(), extension.upper()}
        for spelling in sorted(spellings):
            name = 'sample.' + spelling
            if name in names or '/' in spelling:
                continue
            names.add(name)
            # Bytes that no magic rule knows and that are not text: the globs decide.
            paths.append(os.path.join(folder, name))
            with open(paths[-1], 'wb') as f:
                f.write(bytes(range(256)))
    for name, options in MADE:
        path = os.path.join(folder, name)
        made = subprocess.run(['ffmpeg', '-nostdin', '-v', 'error', '-f', 'lavfi', '-i',
                               'sine=duration=1' if '-vn' in options else 'testsrc=duration=1:size=96x64:rate=10']
                              + options + [path], env=env, stdin=subprocess.DEVNULL, timeout=120)
        if made.returncode == 0:
            paths.append(path)
        else:
            print('ffmpeg could not make %s' % name)
    ours = subprocess.run([tool, 'type'] + paths, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=300)
    if ours.returncode != 0:
        sys.exit(ours.stderr.decode(errors='replace'))
    mine = ours.stdout.decode().splitlines()
    theirs = json.loads(subprocess.run([sys.executable, '-c', GLIB_GUESSER], input=json.dumps(paths).encode(),
                                       env=env, stdout=subprocess.PIPE, check=True, timeout=300).stdout)
    faults = [(p, m, t) for p, m, t in zip(paths, mine, theirs) if m != t]
    print('%d of %d files typed as Gio.content_type_guess types them' % (len(paths) - len(faults), len(paths)))
    for p, m, t in faults:
        print('DIFFERS %s: ours %s, GLib %s' % (os.path.basename(p), m, t))
    return len(mine) == len(paths) and not faults


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('table', choices=['exec', 'mime'])
    parser.add_argument('--tool', required=True)
    args = parser.parse_args()
    try:
        import gi
        gi.require_version('Gio', '2.0')
    except (ImportError, ValueError):
        sys.exit('glib_agreement.py: python3-gi and gir1.2-glib-2.0 are needed (bash .ci/install-deps)')
    root = tempfile.mkdtemp(prefix='ovglib-')
    try:
        ok = run_exec(args.tool, root) if args.table == 'exec' else run_mime(args.tool, root)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    sys.exit(0 if ok else 1)


if __name__ == '__main__':
    main()
