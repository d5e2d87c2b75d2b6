#!/usr/bin/env python3
"""tools/po_tables.py stops the build on a catalogue that is not complete:
each fault below, made in a copy of po/en.po, fails with a message that
names the text; the real catalogues pass."""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOL = os.path.join(ROOT, "tools", "po_tables.py")
SOURCE = os.path.join(ROOT, "po", "zh_CN.po")
with open(os.path.join(ROOT, "po", "en.po"), encoding="utf-8") as f:
    ENGLISH = f.read()

EXIT_ENTRY = 'msgctxt "ExitItemCaption"\nmsgid "退出"\nmsgstr "Exit"\n'
assert EXIT_ENTRY in ENGLISH

CASES = [
    # name, catalogue text, expected status, what the message must name
    ("complete", ENGLISH, 0, ""),
    ("missing entry", ENGLISH.replace(EXIT_ENTRY, ""), 1, "no entry for ExitItemCaption"),
    ("empty translation", ENGLISH.replace('msgstr "Exit"', 'msgstr ""'), 1, "ExitItemCaption has no translation"),
    ("fuzzy", ENGLISH.replace(EXIT_ENTRY, "#, fuzzy\n" + EXIT_ENTRY), 1, "ExitItemCaption is marked fuzzy"),
    ("stale msgid", ENGLISH.replace('msgid "退出"', 'msgid "退出 "'), 1, "ExitItemCaption translates an old text"),
    ("unknown text", ENGLISH + '\nmsgctxt "NoSuchText"\nmsgid "x"\nmsgstr "y"\n', 1,
     "NoSuchText is not a text of the program"),
    ("twice", ENGLISH + "\n" + EXIT_ENTRY, 1, "ExitItemCaption is translated twice"),
    ("no language", ENGLISH.replace('"Language: en\\n"\n', ""), 1, "names no Language"),
]


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        for name, text, status, said in CASES:
            po = os.path.join(tmp, "en.po")
            with open(po, "w", encoding="utf-8") as f:
                f.write(text)
            run = subprocess.run([sys.executable, TOOL, os.path.join(tmp, "out.h"), SOURCE, po],
                                 capture_output=True, text=True)
            if run.returncode != status or said not in run.stderr:
                print("FAIL %s: status %d, %r" % (name, run.returncode, run.stderr), file=sys.stderr)
                failures += 1
    if failures:
        return 1
    print("all %d catalogue checks passed" % len(CASES))
    return 0


if __name__ == "__main__":
    sys.exit(main())
