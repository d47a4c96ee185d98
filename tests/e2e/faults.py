#!/usr/bin/env python3
"""Runs the built program under the faults a case file cannot describe:
non-blocking standard streams, a full or size-limited disk, concurrent runs
writing one output file, and memory limits.

Usage: faults.py PROGRAM [unittest arguments]
"""

import fcntl
import os
import resource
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
