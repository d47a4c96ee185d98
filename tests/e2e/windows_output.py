#!/usr/bin/env python3
"""The Windows program's output file and standard output, under Wine.

    windows_output.py PROGRAM.exe

What the end-to-end cases cannot set up: symbolic and hard links, a FIFO,
a read-only file, another name's case, runs writing one file at once, and a
reader that leaves early. Wine sees a Linux symbolic link as the file it
points to (the system resolves it, as Windows resolves its own links), and
a FIFO as a pipe. Each check runs the program in console mode with a
template of its own and looks at the files afterwards; no check may leave a
temporary file behind.
"""

import os
import stat
import subprocess
import sys
import tempfile
import threading

TIMEOUT_SECONDS = 60
NEW = b"new: 1\n"
TEMPLATE = b"new: {{.n}}\n"


def run(program, work, output, n="1", stdout=subprocess.PIPE):
    """Starts the program writing `output`; returns the process."""
    return subprocess.Popen(["wine", program, "-template-file", "t.tmpl", "-vars", f"n={n}",
                             "-output", output], cwd=work, stdin=subprocess.DEVNULL,
                            stdout=stdout, stderr=subprocess.PIPE)


def finish(process):
    out, err = process.communicate(timeout=TIMEOUT_SECONDS)
    return process.returncode, out, err


def read(path):
    with open(path, "rb") as file:
        return file.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as file:
        file.write(data)


def expect_success(result, problems, stdout=NEW):
    status, out, err = result
    if (status, out, err) != (0, stdout, b""):
        problems.append(f"status {status}, stdout {out!r}, stderr {err!r}")


def leftovers(work):
    return [os.path.join(folder, name) for folder, _, names in os.walk(work)
            for name in names if name.startswith(".yamlgen-")]


def symbolic_link(program, work, problems):
    write(os.path.join(work, "keep", "real.yaml"), b"old text that is longer\n")
    os.symlink("keep/real.yaml", os.path.join(work, "link.yaml"))
    expect_success(finish(run(program, work, "link.yaml")), problems)
    if not os.path.islink(os.path.join(work, "link.yaml")):
        problems.append("link.yaml is no longer a symbolic link")
    if read(os.path.join(work, "keep", "real.yaml")) != NEW:
        problems.append("the link's target does not hold the new text")


def hard_link(program, work, problems):
    write(os.path.join(work, "a.yaml"), b"old text that is longer\n")
    os.link(os.path.join(work, "a.yaml"), os.path.join(work, "b.yaml"))
    expect_success(finish(run(program, work, "a.yaml")), problems)
    for name in ("a.yaml", "b.yaml"):
        if read(os.path.join(work, name)) != NEW:
            problems.append(f"{name} does not hold the new text")
    if os.stat(os.path.join(work, "a.yaml")).st_nlink != 2:
        problems.append("the two names are no longer one file")


def name_case(program, work, problems):
    write(os.path.join(work, "Out.yaml"), b"old\n")
    before = os.stat(os.path.join(work, "Out.yaml")).st_ino
    expect_success(finish(run(program, work, "OUT.YAML")), problems)
    names = sorted(os.listdir(work))
    if names != ["Out.yaml", "t.tmpl"]:
        problems.append(f"the folder holds {names}")
    elif read(os.path.join(work, "Out.yaml")) != NEW:
        problems.append("Out.yaml does not hold the new text")
    elif os.stat(os.path.join(work, "Out.yaml")).st_ino == before:
        problems.append("Out.yaml was written in place, not replaced whole")


def stream_name(program, work, problems):
    # Wine keeps a stream name as a file of that name; Windows would add a
    # stream to out.yaml. Either way no rename can reach it: written in place.
    path = os.path.join(work, "out.yaml:notes")
    write(path, b"old text that is longer\n")
    before = os.stat(path).st_ino
    expect_success(finish(run(program, work, "out.yaml:notes")), problems)
    if read(path) != NEW or os.stat(path).st_ino != before:
        problems.append("the stream was not written in place")


def read_only(program, work, problems):
    if os.geteuid() == 0:
        return "Wine lets root open a read-only file for writing"
    path = os.path.join(work, "ro.yaml")
    write(path, b"old\n")
    os.chmod(path, 0o444)
    result = finish(run(program, work, "ro.yaml"))
    expected = (1, NEW, b"failed to write output: open ro.yaml: Access denied.\n")
    if result != expected:
        problems.append(f"got {result!r}, expected {expected!r}")
    if read(path) != b"old\n":
        problems.append("the read-only file was changed")


def fifo(program, work, problems):
    path = os.path.join(work, "out.fifo")
    os.mkfifo(path)
    received = []
    reader = threading.Thread(target=lambda: received.append(read(path)))
    reader.start()
    expect_success(finish(run(program, work, "out.fifo")), problems)
    reader.join(TIMEOUT_SECONDS)
    if received != [NEW]:
        problems.append(f"the FIFO's reader got {received!r}")
    if not stat.S_ISFIFO(os.stat(path).st_mode):
        problems.append("out.fifo is no longer a FIFO")


def null_device_names(program, work, problems):
    for name in ("NUL", "nul", "nul.txt"):
        expect_success(finish(run(program, work, name)), problems)
    if sorted(os.listdir(work)) != ["t.tmpl"]:
        problems.append(f"files were created: {sorted(os.listdir(work))}")


def full_disk(program, work, problems):
    small = os.path.join(work, "small")
    os.mkdir(small)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", small],
                      stderr=subprocess.DEVNULL).returncode != 0:
        return "no right to mount a small file system"
    try:
        path = os.path.join(small, "out.yaml")
        write(path, b"old\n" * 15_000)
        write(os.path.join(small, "filler"), bytes(256 * 1024 - 60_000 - 48 * 1024))
        # Room for the new text in place of the old, not beside it.
        longer = b"x" * 100_000 + b"\n"
        write(os.path.join(work, "t.tmpl"), longer)
        expect_success(finish(run(program, work, "small/out.yaml")), problems, longer)
        if read(path) != longer:
            problems.append("with room for one text the file does not hold the new one")
        # No room even in place: the old text stays whole.
        write(os.path.join(work, "t.tmpl"), b"y" * 200_000)
        result = finish(run(program, work, "small/out.yaml"))
        expected = (1, b"y" * 200_000, b"failed to write output: write small/out.yaml: Disk full.\n")
        if result != expected:
            problems.append(f"got status {result[0]}, stderr {result[2]!r}")
        if read(path) != longer:
            problems.append("a full disk did not leave the old text whole")
        problems += [f"left behind: {name}" for name in leftovers(small)]
    finally:
        subprocess.run(["umount", small], check=True)
    return None


def concurrent_runs(program, work, problems):
    # Texts of about a megabyte, so that the runs overlap while writing.
    write(os.path.join(work, "t.tmpl"), b"{{range .l}}" + b"n: {{$.n}} " * 20 + b"\n{{end}}")
    texts = {}
    for round_number in range(6):
        processes = []
        for writer in range(3):
            n = f"{round_number}{writer}"
            processes.append(subprocess.Popen(
                ["wine", program], cwd=work, stdin=subprocess.PIPE,
                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE))
            texts[n] = (f"n: {n} " * 20 + "\n").encode() * 5000
        payloads = [f'{{"template_file": "t.tmpl", "output": "out.yaml", '
                    f'"vars": {{"n": "{round_number}{w}", '
                    f'"l": [{",".join(["1"] * 5000)}]}}}}' for w in range(3)]
        for process, payload in zip(processes, payloads):
            process.stdin.write(payload.encode())
            process.stdin.close()
        for process in processes:
            err = process.stderr.read()
            process.wait(TIMEOUT_SECONDS)
            if process.returncode != 0 or err:
                problems.append(f"round {round_number}: status {process.returncode}, {err!r}")
        got = read(os.path.join(work, "out.yaml"))
        if got not in [texts[f"{round_number}{w}"] for w in range(3)]:
            problems.append(f"round {round_number}: the file holds none of the texts whole")


def early_reader(program, work, problems):
    # Megabytes of output: the program is still writing when the reader goes.
    write(os.path.join(work, "t.tmpl"), b"x" * 4_000_000 + b"\n")
    process = subprocess.Popen(["wine", program, "-template-file", "t.tmpl"], cwd=work,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
    process.stdout.read(1)
    process.stdout.close()
    err = process.stderr.read()
    process.wait(TIMEOUT_SECONDS)
    if process.returncode != 0 or err:
        problems.append(f"status {process.returncode}, stderr {err!r}")


CHECKS = [
    ("a symbolic link's target is replaced and the link kept", symbolic_link),
    ("a file with two names is written in place, both names show the new text", hard_link),
    ("an existing file is replaced whole and keeps its name's case", name_case),
    ("a stream name is written in place", stream_name),
    ("a read-only file is refused at open and left as it was", read_only),
    ("a FIFO is written, never cut or replaced", fifo),
    ("NUL and names of the null device are written, status 0", null_device_names),
    ("a full disk: written in place when only one text fits, the old text whole when none does",
     full_disk),
    ("runs writing one file at once all succeed and leave one text whole", concurrent_runs),
    ("a reader that leaves early is no failure", early_reader),
]


def main():
    program = os.path.abspath(sys.argv[1])
    failures = skips = 0
    for name, check in CHECKS:
        problems = []
        with tempfile.TemporaryDirectory(prefix="yamlgen-output-") as work:
            write(os.path.join(work, "t.tmpl"), TEMPLATE)
            skipped = None
            try:
                skipped = check(program, work, problems)
            except (OSError, subprocess.TimeoutExpired) as error:
                problems.append(f"{type(error).__name__}: {error}")
            problems += [f"left behind: {path}" for path in leftovers(work)]
            for folder, _, names in os.walk(work):
                for entry in names:  # a read-only file would stop the clean-up
                    path = os.path.join(folder, entry)
                    if not os.path.islink(path) and not stat.S_ISFIFO(os.lstat(path).st_mode):
                        os.chmod(path, 0o644)
        if skipped:
            print(f"skip {name}: {skipped}", flush=True)
            skips += 1
            continue
        print(("FAIL " if problems else "ok   ") + name, flush=True)
        for problem in problems:
            print("     " + problem)
        failures += bool(problems)
    print(f"{len(CHECKS) - failures - skips} passed, {failures} failed, {skips} skipped")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
