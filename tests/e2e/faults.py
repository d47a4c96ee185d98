#!/usr/bin/env python3
"""Runs the built program under the faults a case file cannot describe:
non-blocking standard streams, a full or size-limited disk, concurrent runs
writing one output file, the output file's owners, links, attributes and
mounts, signals, and memory limits. Tests that need root (a second user, a
mount, a kernel setting) are skipped without it.

Usage: faults.py PROGRAM [unittest arguments]
"""

import fcntl
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

PROGRAM = ""

# The sanitizers reserve terabytes of address space for their shadow memory,
# so a program built with them cannot start under an address-space limit.
ADDRESS_LIMITS = os.environ.get("YAMLGEN_SANITIZED") != "1"
needs_address_limits = unittest.skipUnless(
    ADDRESS_LIMITS, "address-space limits: the sanitizers' shadow memory does not fit under them")


def nonblocking(fd):
    fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)


def limit(resource_id, value, ignore=None):
    """A preexec_fn that lowers one limit (and ignores a signal) in the child.
    A limit the tests already run under is never raised."""
    def apply():
        hard = resource.getrlimit(resource_id)[1]
        if hard != resource.RLIM_INFINITY:
            value_in_reach = min(value, hard)
        else:
            value_in_reach = value
        resource.setrlimit(resource_id, (value_in_reach, value_in_reach))
        if ignore is not None:
            signal.signal(ignore, signal.SIG_IGN)
    return apply


class Workspace(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory(prefix="yamlgen-faults-")
        self.dir = self._dir.name

    def tearDown(self):
        self._dir.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def put(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)
        return self.path(name)

    def read(self, name):
        with open(self.path(name)) as f:
            return f.read()

    def big_template(self, lines, word="x"):
        """A template whose rendering is `lines` numbered lines."""
        return self.put("big.tmpl", "{{range %d}}%s {{.}}\n{{end}}" % (lines, word))

    @staticmethod
    def rendering(lines, word="x"):
        return "".join("%s %d\n" % (word, i) for i in range(lines))

    def run_program(self, args, **kwargs):
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        kwargs.setdefault("stdout", subprocess.PIPE)
        kwargs.setdefault("stderr", subprocess.PIPE)
        return subprocess.run([PROGRAM] + args, cwd=self.dir, timeout=60, **kwargs)


class NonBlockingStreams(Workspace):
    """A parent may leave a pipe non-blocking; a slow peer is no error."""

    def slow_reader(self, fd, into):
        time.sleep(0.3)
        with os.fdopen(fd, "rb") as f:
            into.append(f.read())

    def test_output_and_error_wait_for_a_slow_reader(self):
        template = self.big_template(50000)
        long_name = "-" + "n" * 120000  # over a pipe buffer, under the limit of one argument
        for stream, args, status, expected in [
            ("stdout", ["-template-file", template], 0, self.rendering(50000)),
            ("stderr", [long_name], 2, "flag provided but not defined: %s\n" % long_name),
        ]:
            with self.subTest(stream):
                read_end, write_end = os.pipe()
                nonblocking(write_end)
                got = []
                reader = threading.Thread(target=self.slow_reader, args=(read_end, got))
                reader.start()
                streams = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
                streams[stream] = write_end
                process = self.run_program(args, **streams)
                os.close(write_end)
                reader.join()
                text = got[0].decode()
                self.assertEqual(len(text[:len(expected)]), len(expected))
                self.assertTrue(text.startswith(expected))
                if stream == "stderr":
                    self.assertTrue(text.endswith("(comma-separated)\n"))
                else:
                    self.assertEqual(len(text), len(expected))
                self.assertEqual(process.returncode, status)

    def test_input_waits_for_a_slow_writer(self):
        self.put("t.tmpl", "a: {{.a}}")
        read_end, write_end = os.pipe()
        nonblocking(read_end)
        document = b'{"template_file": "t.tmpl", "vars": {"a": "1"}}'

        def slow_writer():
            time.sleep(0.3)
            os.write(write_end, document[:10])
            time.sleep(0.2)
            os.write(write_end, document[10:])
            os.close(write_end)

        writer = threading.Thread(target=slow_writer)
        writer.start()
        process = self.run_program([], stdin=read_end)
        writer.join()
        os.close(read_end)
        self.assertEqual((process.stdout, process.stderr, process.returncode), (b"a: 1", b"", 0))


class FailedStandardOutput(Workspace):
    def test_lost_output_fails_after_the_file_is_written(self):
        template = self.put("t.tmpl", "a: 1\n")
        # Standard output appends to a file already at the size limit.
        size_limited = limit(resource.RLIMIT_FSIZE, 10, ignore=signal.SIGXFSZ)
        self.put("captured", "0123456789")
        for name, target, preexec, reason in [
            ("full device", "/dev/full", None, "No space left on device"),
            ("file size limit", self.path("captured"), size_limited, "File too large"),
        ]:
            with self.subTest(name):
                with open(target, "ab") as out:
                    process = self.run_program(["-template-file", template, "-output", "o.yaml"],
                                               stdout=out, preexec_fn=preexec)
                self.assertEqual(process.stderr.decode(), "failed to write stdout: %s\n" % reason)
                self.assertEqual(process.returncode, 1)
                self.assertEqual(self.read("o.yaml"), "a: 1\n")

    def test_a_reader_that_left_or_no_stdout_is_no_failure(self):
        template = self.big_template(50000)
        for name in ["closed pipe", "closed stdout"]:
            with self.subTest(name):
                args = ["-template-file", template, "-output", "o.yaml"]
                if name == "closed pipe":
                    read_end, write_end = os.pipe()
                    os.close(read_end)
                    process = self.run_program(args, stdout=write_end)
                    os.close(write_end)
                else:
                    process = self.run_program(args, stdout=None,
                                               preexec_fn=lambda: os.close(1))
                self.assertEqual((process.stderr, process.returncode), (b"", 0))
                self.assertEqual(self.read("o.yaml"), self.rendering(50000))
                os.remove(self.path("o.yaml"))


class OutputFileReplaced(Workspace):
    def leftovers(self):
        return sorted(set(os.listdir(self.dir)) - {"big.tmpl", "o.yaml"})

    def test_a_failed_write_keeps_the_old_file_and_leaves_nothing(self):
        template = self.big_template(20000)
        self.put("o.yaml", "old: good\n")
        process = self.run_program(["-template-file", template, "-output", "o.yaml"],
                                   stdout=subprocess.DEVNULL,
                                   preexec_fn=limit(resource.RLIMIT_FSIZE, 65536,
                                                    ignore=signal.SIGXFSZ))
        self.assertEqual(process.stderr.decode(),
                         "failed to write output: write o.yaml: File too large\n")
        self.assertEqual(process.returncode, 1)
        self.assertEqual(self.read("o.yaml"), "old: good\n")
        self.assertEqual(self.leftovers(), [])

    def test_concurrent_runs_and_readers_see_whole_renderings(self):
        lines = 20000
        templates = []
        for i in range(12):
            templates.append(self.put("t%d.tmpl" % i, "{{range %d}}run%d {{.}}\n{{end}}" % (lines, i)))
        wanted = {self.rendering(lines, "run%d" % i) for i in range(12)}
        seen = []
        stop = threading.Event()

        def poll_reader():
            while not stop.is_set():
                try:
                    seen.append(self.read("o.yaml"))
                except FileNotFoundError:
                    pass

        reader = threading.Thread(target=poll_reader)
        reader.start()
        for _ in range(3):
            runs = [subprocess.Popen([PROGRAM, "-template-file", t, "-output", "o.yaml"],
                                     cwd=self.dir, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL) for t in templates]
            self.assertEqual([run.wait() for run in runs], [0] * len(runs))
        stop.set()
        reader.join()
        self.assertIn(self.read("o.yaml"), wanted)
        torn = [text[:40] for text in seen if text not in wanted]
        self.assertEqual(torn, [])
        self.assertEqual([n for n in os.listdir(self.dir) if not n.endswith(".tmpl")], ["o.yaml"])


ROOT = os.geteuid() == 0
# A user id that owns nothing here: the other user of the tests that need two.
OTHER_UID = 65534
needs_root = unittest.skipUnless(ROOT, "needs root: a second user, a mount or a kernel setting")


def as_other_user():
    os.setgroups([])
    os.setgid(OTHER_UID)
    os.setuid(OTHER_UID)


class kernel_setting:
    """Sets /proc/sys/NAME for a block and puts the old value back; the test
    is skipped where the setting cannot be changed."""

    def __init__(self, test, name, value):
        self.test, self.path, self.value = test, "/proc/sys/" + name, value

    def __enter__(self):
        try:
            with open(self.path) as f:
                self.old = f.read().strip()
            with open(self.path, "w") as f:
                f.write(self.value)
        except OSError as e:
            self.test.skipTest("cannot set %s: %s" % (self.path, e))

    def __exit__(self, *exc):
        with open(self.path, "w") as f:
            f.write(self.old)


class OutputFilePolicy(Workspace):
    """The output file is opened as a shell's redirection opens it, replaced
    whole only where that loses nothing, and written in place otherwise."""

    def setUp(self):
        super().setUp()
        os.chmod(self.dir, 0o755)  # the other user's runs reach their directories
        self.template = self.put("t.tmpl", "new: {{.n}}\n")

    def render(self, output, n="1", **kwargs):
        return self.run_program(["-template-file", self.template, "-vars", "n=" + n,
                                 "-output", output], **kwargs)

    def directory(self, name, mode, owner=0):
        os.mkdir(self.path(name))
        os.chown(self.path(name), owner, owner)
        os.chmod(self.path(name), mode)
        return name

    def owned_file(self, name, text, mode, owner):
        path = self.put(name, text)
        os.chown(path, owner, owner)
        os.chmod(path, mode)
        return path

    def assert_refused(self, process, output, reason="Permission denied"):
        self.assertEqual(process.stderr.decode(),
                         "failed to write output: open %s: %s\n" % (output, reason))
        self.assertEqual(process.returncode, 1)

    @needs_root
    def test_a_link_planted_in_a_sticky_directory_is_not_followed(self):
        sticky = self.directory("sticky", 0o1777)
        victim = self.put("victim", "precious\n")
        with kernel_setting(self, "fs/protected_symlinks", "1"):
            for name, target in [("to a file", victim), ("dangling", self.path("planted"))]:
                with self.subTest(name):
                    link = self.path("sticky/report.yaml")
                    os.symlink(target, link)
                    os.lchown(link, OTHER_UID, OTHER_UID)
                    try:
                        self.assert_refused(self.render("sticky/report.yaml"),
                                            "sticky/report.yaml")
                    finally:
                        os.remove(link)
                    self.assertEqual(self.read("victim"), "precious\n")
                    self.assertFalse(os.path.exists(self.path("planted")))

    @needs_root
    def test_another_users_file_in_a_sticky_directory_is_not_opened(self):
        self.directory("sticky", 0o1777)
        self.owned_file("sticky/app.yaml", "theirs\n", 0o666, OTHER_UID)
        with kernel_setting(self, "fs/protected_regular", "1"):
            self.assert_refused(self.render("sticky/app.yaml"), "sticky/app.yaml")
        info = os.stat(self.path("sticky/app.yaml"))
        self.assertEqual((info.st_uid, self.read("sticky/app.yaml")), (OTHER_UID, "theirs\n"))

    @needs_root
    def test_a_file_the_user_may_not_write_is_refused_and_a_foreign_one_kept(self):
        self.directory("open", 0o777)
        self.directory("sticky", 0o1777)
        cases = [
            # name, mode, owner, refused
            ("open/read-only.yaml", 0o444, OTHER_UID, True),
            ("open/root.yaml", 0o644, 0, True),
            ("open/shared.yaml", 0o666, 0, False),
            ("sticky/shared.yaml", 0o666, 0, False),
        ]
        for name, mode, owner, refused in cases:
            with self.subTest(name):
                self.owned_file(name, "old: text that is longer\n", mode, owner)
                process = self.render(name, preexec_fn=as_other_user)
                if refused:
                    self.assert_refused(process, name)
                else:
                    self.assertEqual((process.stderr, process.returncode), (b"", 0))
                info = os.stat(self.path(name))
                self.assertEqual((info.st_uid, info.st_mode & 0o7777), (owner, mode))
                self.assertEqual(self.read(name),
                                 "old: text that is longer\n" if refused else "new: 1\n")

    def test_descriptors_are_written_where_they_stand(self):
        script = '"$0" -template-file t.tmpl -vars n=1 -output /dev/%s; echo more'
        for target in ["pipe", "file", "appended log"]:
            with self.subTest(target):
                stream = "stderr" if target == "appended log" else "stdout"
                args = ["sh", "-c", script % stream, PROGRAM]
                if target == "pipe":
                    process = subprocess.run(args, cwd=self.dir, stdout=subprocess.PIPE,
                                             stderr=subprocess.PIPE, timeout=60)
                    got = process.stdout.decode()
                else:
                    self.put("captured", "log: start\n" if target == "appended log" else "")
                    mode = "ab" if target == "appended log" else "wb"
                    with open(self.path("captured"), mode) as out:
                        redirect = {"stdout": out, "stderr": subprocess.PIPE}
                        if stream == "stderr":
                            redirect = {"stdout": subprocess.DEVNULL, "stderr": out}
                        process = subprocess.run(args, cwd=self.dir, timeout=60, **redirect)
                    got = self.read("captured")
                self.assertEqual(process.returncode, 0)
                if target == "appended log":
                    self.assertEqual(got, "log: start\nnew: 1\n")
                else:
                    self.assertEqual(got, "new: 1\nnew: 1\nmore\n")

    def test_acl_and_extended_attributes_are_kept(self):
        if shutil.which("setfacl") is None or shutil.which("getfacl") is None:
            self.skipTest("setfacl and getfacl are not installed")
        path = self.put("o.yaml", "old\n")
        os.chmod(path, 0o640)
        try:
            os.setxattr(path, "user.origin", b"kept")
        except OSError as e:
            self.skipTest("no user extended attributes here: %s" % e)
        subprocess.run(["setfacl", "-m", "u:%d:r" % OTHER_UID, path], check=True)
        acl = subprocess.run(["getfacl", "-c", "o.yaml"], cwd=self.dir, stdout=subprocess.PIPE,
                             check=True).stdout
        process = self.render("o.yaml")
        self.assertEqual((process.stderr, process.returncode), (b"", 0))
        self.assertEqual(self.read("o.yaml"), "new: 1\n")
        self.assertEqual(os.stat(path).st_mode & 0o7777, 0o640)
        self.assertEqual(os.getxattr(path, "user.origin"), b"kept")
        self.assertEqual(subprocess.run(["getfacl", "-c", "o.yaml"], cwd=self.dir,
                                        stdout=subprocess.PIPE).stdout, acl)

    @needs_root
    def test_a_bind_mounted_file_is_written(self):
        source = self.put("source.yaml", "old\n")
        self.directory("ctr", 0o755)
        mounted = self.put("ctr/app.yaml", "")
        if subprocess.run(["mount", "--bind", source, mounted],
                          stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("cannot bind-mount a file here")
        try:
            process = self.render("ctr/app.yaml")
            self.assertEqual((process.stderr, process.returncode), (b"", 0))
            self.assertEqual(self.read("ctr/app.yaml"), "new: 1\n")
        finally:
            subprocess.run(["umount", mounted], check=True)
        self.assertEqual(self.read("source.yaml"), "new: 1\n")

    def test_hard_links_share_the_new_text(self):
        self.put("h1", "old\n")
        os.link(self.path("h1"), self.path("h2"))
        process = self.render("h1")
        self.assertEqual((process.stderr, process.returncode), (b"", 0))
        self.assertEqual((self.read("h1"), self.read("h2")), ("new: 1\n", "new: 1\n"))
        self.assertTrue(os.path.samefile(self.path("h1"), self.path("h2")))

    def test_a_path_near_the_system_limit(self):
        # The limit counts the terminating NUL.
        length = os.pathconf(self.dir, "PC_PATH_MAX") - 1
        tail = "/o.yaml"
        parents = self.dir
        while length - len(parents) - len(tail) > 201:
            parents += "/" + "d" * 200
        output = parents + "/" + "e" * (length - len(parents) - len(tail) - 1) + tail
        self.assertEqual(len(output), length)
        for state in ["new", "replaced"]:
            with self.subTest(state):
                process = self.render(output, n=state)
                self.assertEqual((process.stderr, process.returncode), (b"", 0))
                with open(output) as f:
                    self.assertEqual(f.read(), "new: %s\n" % state)
                self.assertEqual(os.listdir(os.path.dirname(output)), ["o.yaml"])

    def kill_while_writing(self, run, stop):
        """Sends `stop` once the run holds a file of the directory open that
        is neither the template nor the output: its temporary file."""
        own = {self.path("big.tmpl"), self.path("o.yaml")}
        descriptors = "/proc/%d/fd" % run.pid
        while run.poll() is None:
            try:
                held = {os.readlink(os.path.join(descriptors, fd))
                        for fd in os.listdir(descriptors)}
            except OSError:
                continue
            if any(name.startswith(self.dir + "/") and name not in own for name in held):
                run.send_signal(stop)
                break
        return run.wait()

    def test_a_run_killed_while_writing_leaves_no_temporary_file(self):
        template = self.big_template(400000)
        self.put("o.yaml", "old\n")
        whole = {"old\n", self.rendering(400000)}
        for stop in [signal.SIGKILL, signal.SIGTERM, signal.SIGINT, signal.SIGHUP]:
            with self.subTest(stop.name):
                run = subprocess.Popen([PROGRAM, "-template-file", template, "-output", "o.yaml"],
                                       cwd=self.dir, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL)
                self.assertEqual(self.kill_while_writing(run, stop), -stop)
                self.assertEqual(sorted(os.listdir(self.dir)), ["big.tmpl", "o.yaml", "t.tmpl"])
                self.assertIn(self.read("o.yaml"), whole)

    @needs_root
    def test_writers_in_place_take_turns(self):
        # The writers' own file in a directory they may not add to: written
        # in place. Renderings of different lengths show a mixture as a tail.
        self.directory("locked", 0o755)
        self.owned_file("locked/o.yaml", "old\n", 0o644, OTHER_UID)
        lines = [5000 + 500 * i for i in range(8)]
        templates = [self.put("t%d.tmpl" % i, "{{range %d}}run%d {{.}}\n{{end}}" % (n, i))
                     for i, n in enumerate(lines)]
        wanted = {self.rendering(n, "run%d" % i) for i, n in enumerate(lines)}
        for _ in range(2):
            runs = [subprocess.Popen([PROGRAM, "-template-file", t, "-output", "locked/o.yaml"],
                                     cwd=self.dir, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, preexec_fn=as_other_user)
                    for t in templates]
            self.assertEqual([run.wait() for run in runs], [0] * len(runs))
            self.assertIn(self.read("locked/o.yaml"), wanted)


@needs_root
class FullFileSystem(Workspace):
    """A small file system with no room for the new text: the old one stays
    whole, whether the directory may be written or not."""

    def setUp(self):
        super().setUp()
        os.chmod(self.dir, 0o755)
        self.disk = self.path("disk")
        os.mkdir(self.disk)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=1m,mode=0755", "tmpfs", self.disk],
                          stderr=subprocess.DEVNULL).returncode != 0:
            super().tearDown()
            self.skipTest("cannot mount a small file system here")
        self.template = self.big_template(60000)  # 468,890 bytes of text

    def tearDown(self):
        subprocess.run(["umount", self.disk])
        super().tearDown()

    def fill(self, leave):
        """Fills the disk but for about `leave` bytes."""
        free = os.statvfs(self.disk)
        size = free.f_bavail * free.f_frsize - leave
        with open(os.path.join(self.disk, "filler"), "wb") as f:
            f.write(b"f" * max(size, 0))

    def test_no_room_keeps_the_old_text(self):
        for name, old, leave, other_user in [
            ("a new file", None, 100000, False),
            ("a replaced file", "old\n" * 1000, 100000, False),
            ("a directory the user may not write", "old\n" * 1000, 100000, True),
        ]:
            with self.subTest(name):
                output = os.path.join(self.disk, "o.yaml")
                if old is not None:
                    with open(output, "w") as f:
                        f.write(old)
                    if other_user:
                        os.chown(output, OTHER_UID, OTHER_UID)
                self.fill(leave)
                process = self.run_program(["-template-file", self.template, "-output", output],
                                           stdout=subprocess.DEVNULL,
                                           preexec_fn=as_other_user if other_user else None)
                self.assertEqual(process.stderr.decode(), "failed to write output: write %s: "
                                 "No space left on device\n" % output)
                self.assertEqual(process.returncode, 1)
                if old is None:
                    self.assertFalse(os.path.exists(output))
                else:
                    with open(output) as f:
                        self.assertEqual(f.read(), old)
                self.assertEqual(sorted(os.listdir(self.disk)),
                                 ["filler"] + ([] if old is None else ["o.yaml"]))
                for entry in os.listdir(self.disk):
                    os.remove(os.path.join(self.disk, entry))

    def test_room_for_one_text_is_enough(self):
        output = os.path.join(self.disk, "o.yaml")
        with open(output, "w") as f:
            f.write("o" * 450000)
        self.fill(200000)
        process = self.run_program(["-template-file", self.template, "-output", output],
                                   stdout=subprocess.DEVNULL)
        self.assertEqual((process.stderr, process.returncode), (b"", 0))
        with open(output) as f:
            self.assertEqual(f.read(), self.rendering(60000))


@needs_address_limits
class OutOfMemory(Workspace):
    """Under a memory limit the run ends in one message, and writes nothing."""

    def test_exhausted_memory_ends_in_one_message(self):
        self.put("o.yaml", "old\n")
        sparse = self.path("sparse.json")
        with open(sparse, "wb") as f:
            f.truncate(100 << 30)
        huge_array = self.put("huge.json", '{"vars": {"a": [' + "1," * (32 << 20) + "1]}}")
        endless = self.put("r.tmpl", "{{range 1000000000}}{{$.s}}{{end}}")
        small, large = 256 << 20, 768 << 20
        cases = [
            ("endless template", ["-template-file", "/dev/zero", "-output", "o.yaml"], None,
             small, "reading the template"),
            ("sparse standard input", [], sparse, small, "reading stdin"),
            ("huge document", [], huge_array, small, "decoding the JSON document"),
            # The engine's stack needs room of its own.
            ("huge rendering", ["-template-file", endless, "-output", "o.yaml",
                                "-vars", "s=" + "x" * 100000], None, large,
             "rendering the template"),
        ]
        for name, args, stdin_path, memory, step in cases:
            with self.subTest(name):
                stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
                try:
                    process = self.run_program(args, stdin=stdin,
                                               preexec_fn=limit(resource.RLIMIT_AS, memory))
                finally:
                    if stdin_path:
                        stdin.close()
                self.assertEqual(process.stderr.decode(), "out of memory while %s\n" % step)
                self.assertEqual((process.stdout, process.returncode), (b"", 1))
                self.assertEqual(self.read("o.yaml"), "old\n")


@needs_address_limits
class EngineStack(Workspace):
    """The nesting limits hold under an address-space limit, and a stack that
    cannot be had ends the run with one message."""

    def test_nesting_limits_hold_under_an_address_space_limit(self):
        calls = ('{{define "r"}}{{if .}}{{template "r" slice . 1}}{{else}}bottom{{end}}{{end}}'
                 '{{template "r" .l}}')
        depth_error = ('template execute error: template: yml:1:33: executing "r" at '
                       '<{{template "r" slice . 1}}>: exceeded maximum template depth (100000)\n')
        cases = [
            ("100000 nested ifs", "{{if 1}}" * 100000 + "x" + "{{end}}" * 100000, None, "x", ""),
            ("10000 parentheses", "{{" + "(" * 10000 + "1" + ")" * 10000 + "}}", None, "1", ""),
            ("10001 parentheses", "{{" + "(" * 10001 + "1" + ")" * 10001 + "}}", None, "",
             "template parse error: template: yml:1: max expression depth exceeded\n"),
            # n elements make n + 1 nested calls.
            ("100000 calls", calls, 99999, "bottom", ""),
            ("100001 calls", calls, 100000, "", depth_error),
        ]
        for name, template, elements, stdout, stderr in cases:
            with self.subTest(name):
                self.put("t.tmpl", template)
                if elements is None:
                    process = self.run_program(["-template-file", "t.tmpl"],
                                               preexec_fn=limit(resource.RLIMIT_AS, 1 << 30))
                else:
                    document = '{"template_file": "t.tmpl", "vars": {"l": [%s]}}' % ",".join(
                        ["0"] * elements)
                    process = self.run_program([], input=document.encode(), stdin=None,
                                               preexec_fn=limit(resource.RLIMIT_AS, 1 << 30))
                self.assertEqual((process.stdout.decode(), process.stderr.decode()),
                                 (stdout, stderr))

    def test_a_stack_that_cannot_be_had_is_one_message(self):
        self.put("t.tmpl", "a: 1\n")
        process = self.run_program(["-template-file", "t.tmpl", "-output", "o.yaml"],
                                   preexec_fn=limit(resource.RLIMIT_AS, 96 << 20))
        self.assertRegex(process.stderr.decode(),
                         r"^failed to start the template engine: cannot reserve 128 MiB of "
                         r"stack: [^\n]+\n$")
        self.assertEqual((process.stdout, process.returncode), (b"", 1))
        self.assertFalse(os.path.exists(self.path("o.yaml")))


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
