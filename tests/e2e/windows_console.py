#!/usr/bin/env python3
"""Console output of the Windows program, under Wine.

    windows_console.py PROGRAM.exe

The end-to-end cases capture the standard streams through pipes, where the
program writes its bytes unchanged. A console is the other path: there the
text goes out as UTF-16 characters, and the console shows them in its own
encoding. Wine gives a program started on a terminal a console drawn on that
terminal (here a pseudo-terminal in UTF-8), so the terminal's bytes show
what the console received. Each check runs one program in console mode
(standard input is the terminal too) and also writes the output file, which
must get the bytes unchanged, unless the output file is the console itself.
"""

import os
import pty
import re
import select
import subprocess
import sys
import tempfile

# What the console adds around the text: cursor and mode sequences, and a
# carriage return before each line feed (the terminal adds one more).
CONTROL = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")
TIMEOUT_SECONDS = 30


def on_terminal(argv, cwd):
    """Runs argv with a fresh terminal as all three streams: (status, bytes shown)."""
    master, slave = pty.openpty()
    process = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, cwd=cwd,
                               start_new_session=True)
    os.close(slave)
    shown = b""
    while select.select([master], [], [], TIMEOUT_SECONDS)[0]:
        try:
            data = os.read(master, 1 << 16)
        except OSError:  # the terminal's last writer has gone
            break
        if not data:
            break
        shown += data
    os.close(master)
    status = process.wait(TIMEOUT_SECONDS)
    return status, re.sub(rb"\r+\n", b"\n", CONTROL.sub(b"", shown))


# name, template bytes, arguments, status, terminal, output file. Characters
# beyond U+FFFF are left out: Wine's console shows each half of their
# UTF-16 pair as U+FFFD, whatever the program writes.
CASES = [
    ("text beyond ASCII reaches the console as characters",
     "name: {{.name}} ✓ 名前\n".encode(), ["-template-file", "t.tmpl", "-vars", "name=héllo"], 0,
     "name: héllo ✓ 名前\n".encode(), "name: héllo ✓ 名前\n".encode()),
    ("a byte that is not UTF-8 shows as U+FFFD but reaches the file unchanged",
     b"a: \xff\r\nb\n", ["-template-file", "t.tmpl"], 0, "a: \ufffd\nb\n".encode(),
     b"a: \xff\r\nb\n"),
    ("a message on standard error reaches the console as characters",
     b"", ["-template-file", "ñ.tmpl"], 1,
     "read template_file failed: open ñ.tmpl: File not found.\n".encode(), None),
    ("the console as the output file shows the text a second time",
     "a: ✓\n".encode(), ["-template-file", "t.tmpl", "-output", "CON"], 0,
     "a: ✓\na: ✓\n".encode(), None),
]


def main():
    program = os.path.abspath(sys.argv[1])
    failures = 0
    for name, template, args, status, terminal, output in CASES:
        with tempfile.TemporaryDirectory(prefix="yamlgen-console-") as work:
            with open(os.path.join(work, "t.tmpl"), "wb") as file:
                file.write(template)
            argv = ["wine", program, *args]
            if "-output" not in args:
                argv += ["-output", "out.yaml"]
            got_status, shown = on_terminal(argv, work)
            written = None
            if os.path.exists(os.path.join(work, "out.yaml")):
                with open(os.path.join(work, "out.yaml"), "rb") as file:
                    written = file.read()
        problems = []
        if got_status != status:
            problems.append(f"status {got_status}, expected {status}")
        if shown != terminal:
            problems.append(f"terminal shows {shown!r}, expected {terminal!r}")
        if written != output:
            problems.append(f"output file holds {written!r}, expected {output!r}")
        print(("FAIL " if problems else "ok   ") + name)
        for problem in problems:
            print("     " + problem)
        failures += bool(problems)
    print(f"{len(CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
