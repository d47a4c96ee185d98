#!/usr/bin/env python3
"""Runs one trivial render of the Windows program many times under Wine.

    wine_loop.py [--randomised] RUNS LAUNCHER.exe PROGRAM.exe

as the end-to-end stage runs each case: `setarch -R wine LAUNCHER PROGRAM
yamlgen ARGS`, with standard input from the null device and both outputs
through pipes. With --randomised, Wine runs with address randomisation on
(where its loader's heap can clash with a page Wine needs, see
wine_heap_clash.sh).
Every run that does not print exactly the expected text with status 0 and
nothing on standard error is shown; a run that ends in failure without a
word is counted apart. The exit status is 1 when any run went wrong.

It is slow (a second or so per run) and meant for the background, at low
priority: nice -n 10 tests/e2e/wine_loop.py 2000 ... > loop.log
"""

import collections
import os
import subprocess
import sys
import tempfile
import time

TEMPLATE = b"a: {{.a}}\n"
ARGS = ["-template-file", "t.tmpl", "-vars", "a=b"]
EXPECTED = b"a: b\n"
TIMEOUT_SECONDS = 60


def classify(result):
    if result.returncode == 0 and result.stdout == EXPECTED and not result.stderr:
        return "ok"
    if result.returncode != 0 and not result.stdout and not result.stderr:
        return "silent failure"
    return "other failure"


def main():
    args = sys.argv[1:]
    randomised = bool(args) and args[0] == "--randomised"
    if randomised:
        args = args[1:]
    runs, launcher, program = int(args[0]), args[1], args[2]
    fixed = [] if randomised else ["setarch", "-R"]
    tally = collections.Counter()
    start = time.monotonic()
    with tempfile.TemporaryDirectory(prefix="yamlgen-loop-") as work:
        with open(os.path.join(work, "t.tmpl"), "wb") as file:
            file.write(TEMPLATE)
        for run in range(1, runs + 1):
            command = [*fixed, "wine", launcher, program, "yamlgen", *ARGS]
            try:
                result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True,
                                        cwd=work, timeout=TIMEOUT_SECONDS)
                kind = classify(result)
            except subprocess.TimeoutExpired:
                result, kind = None, "timeout"
            tally[kind] += 1
            if kind != "ok":
                shown = "" if result is None else (
                    f": status {result.returncode}, stdout {result.stdout!r}, "
                    f"stderr {result.stderr!r}")
                print(f"run {run}: {kind}{shown}", flush=True)
            if run % 100 == 0:
                print(f"{run} runs, {dict(tally)}, {time.monotonic() - start:.0f} s", flush=True)
    print(f"done: {runs} runs, {dict(tally)}")
    return 0 if tally["ok"] == runs else 1


if __name__ == "__main__":
    sys.exit(main())
