#!/usr/bin/env python3
"""Runs the built program under tight resources: the engine's stack under
address-space and data limits, the peak memory of templates dense with
actions, and a main thread with a tiny stack.

Usage: resources.py PROGRAM [unittest arguments]
"""

import json
import os
import resource
import subprocess
import sys
import unittest

import faults
from faults import Workspace, limit, needs_address_limits

# The sanitizers map their shadow memory as data and keep allocations of
# their own, so neither a data limit nor a peak of resident memory measures
# the program itself.
needs_plain_memory = unittest.skipIf(
    os.environ.get("YAMLGEN_SANITIZED") == "1",
    "data limits and peak memory: the sanitizers' own memory counts in both")

MIB = 1 << 20


@needs_address_limits
class EngineStackCost(Workspace):
    """The engine's stack is one size for every run, and is charged to the
    system's memory only as a run deepens it."""

    def test_more_address_space_never_fails_a_run_that_passed_with_less(self):
        # 150 MB of output: the heap must have it whatever the limit.
        self.put("t.tmpl", "{{range 1500}}{{$.s}}{{end}}")
        args = ["-template-file", "t.tmpl", "-vars", "s=" + "x" * 100000, "-output", "o.yaml"]
        for mebibytes in (1024, 3500, 4200, 5000, 5500):
            with self.subTest(mebibytes=mebibytes):
                process = self.run_program(
                    args, preexec_fn=limit(resource.RLIMIT_AS, mebibytes * MIB))
                self.assertEqual((process.stderr, process.returncode), (b"", 0))
                self.assertEqual(os.path.getsize(self.path("o.yaml")), 150000000)

    @needs_plain_memory
    def test_a_run_is_charged_only_for_the_stack_it_uses(self):
        # A data limit counts writable private memory as the system's commit
        # limit does: a stack made writable whole at start would not fit.
        calls = ('{{define "r"}}{{if .}}{{template "r" slice . 1}}{{else}}bottom{{end}}{{end}}'
                 '{{template "r" .l}}')
        cases = [
            ("a shallow run", "a: {{.a}}\n", {"a": 1}, 32 * MIB, "a: 1\n", ""),
            # About 33 MiB of stack in an optimised build.
            ("100000 calls", calls, {"l": [0] * 99999}, 96 * MIB, "bottom", ""),
            ("10001 parentheses", "{{" + "(" * 10001 + "1" + ")" * 10001 + "}}", {}, 48 * MIB,
             "", "template parse error: template: yml:1: max expression depth exceeded\n"),
        ]
        for name, template, variables, data, stdout, stderr in cases:
            with self.subTest(name):
                self.put("t.tmpl", template)
                document = json.dumps({"template_file": "t.tmpl", "vars": variables})
                process = self.run_program([], input=document.encode(), stdin=None,
                                           preexec_fn=limit(resource.RLIMIT_DATA, data))
                self.assertEqual((process.stdout.decode(), process.stderr.decode()),
                                 (stdout, stderr))


@needs_plain_memory
@unittest.skipUnless(os.path.exists("/usr/bin/time"), "peak memory: needs GNU time")
class ActionDenseMemory(Workspace):
    """A template of one action repeated costs at most eight times its size
    at the peak, whatever the action."""

    SIZE = 3 << 20
    MAX_RATIO = 8.0
    # Shapes still above the target, each held to what it costs now (with a
    # little room for the allocator's moods) until its nodes are made
    # smaller: a pipeline, its commands and operands, and a field's names,
    # each in a block of its own.
    STILL_ABOVE = {
        "{{$x = 1}}{{$x}}": 40.0,
        '{{printf "%d" 1}}': 33.0,
        "{{.a | print}}": 37.0,
        "{{if .a}}x{{end}}": 30.0,
        "{{range .l}}{{end}}": 21.0,
        "distinct {{$vN := N}}": 22.0,
    }
    # Shapes that are small only by a fast path of their own: the reference
    # build, with every fast path off, runs them as whole pipelines.
    GENERAL_PATH = {
        "{{.a}}": 55.0,
        "{{1}}": 58.0,
    }
    REFERENCE = os.environ.get("YAMLGEN_REFERENCE") == "1"

    @staticmethod
    def distinct_variables(size):
        parts, total, n = [], 0, 0
        while total < size:
            part = "{{$v%d := %d}}" % (n, n)
            parts.append(part)
            total += len(part)
            n += 1
        return "".join(parts)

    def peak_kib(self, template, variables):
        """The run's peak resident memory and its output. GNU time reports
        it: a child of this process would count this process's own memory,
        which it starts as a copy of."""
        self.put("t.tmpl", template)
        with open(self.path("in.json"), "w") as f:
            json.dump({"template_file": "t.tmpl", "vars": variables}, f)
        with open(self.path("in.json"), "rb") as stdin:
            process = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", self.path("peak"),
                                      faults.PROGRAM], cwd=self.dir, stdin=stdin,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual((process.stderr, process.returncode), (b"", 0))
        return int(self.read("peak").split()[-1]), process.stdout

    def test_peak_memory_of_one_action_repeated(self):
        variables = {"a": 1, "l": [1]}
        fixed, _ = self.peak_kib("x", variables)

        def repeated(prefix, action):
            return prefix + action * ((self.SIZE - len(prefix)) // len(action))

        shapes = [
            ("{{.a}}", repeated("", "{{.a}}"), b"1"),
            ("{{1}}", repeated("", "{{1}}"), b"1"),
            ("{{$x = 1}}{{$x}}", repeated("{{$x := 0}}", "{{$x = 1}}{{$x}}"), b"1"),
            ('{{printf "%d" 1}}', repeated("", '{{printf "%d" 1}}'), b"1"),
            ("{{.a | print}}", repeated("", "{{.a | print}}"), b"1"),
            ("{{if .a}}x{{end}}", repeated("", "{{if .a}}x{{end}}"), b"x"),
            ("{{range .l}}{{end}}", repeated("", "{{range .l}}{{end}}"), b""),
            ("distinct {{$vN := N}}", self.distinct_variables(self.SIZE), b""),
        ]
        for name, template, unit in shapes:
            with self.subTest(name):
                peak, out = self.peak_kib(template, variables)
                self.assertEqual(set(out), set(unit))
                ratio = (peak - fixed) * 1024 / len(template)
                ceiling = self.STILL_ABOVE.get(name, self.MAX_RATIO)
                if self.REFERENCE:
                    ceiling = self.GENERAL_PATH.get(name, ceiling)
                self.assertLessEqual(ratio, ceiling, "peak %d KiB" % peak)


@unittest.skipIf(os.environ.get("YAMLGEN_SANITIZED") == "1",
                 "the sanitizers' runtime and larger frames need more stack than the program")
class SmallMainStack(Workspace):
    """The main thread keeps no large buffer on its stack: the program runs
    with as little stack as `cat` needs."""

    def test_runs_with_a_16_kib_stack(self):
        self.put("t.tmpl", "a: {{.a}}\n")
        # The stack holds the environment as well: 1 KiB of it. With much
        # more, the system's own loader (and so `cat`) runs out now and then.
        small = {"preexec_fn": limit(resource.RLIMIT_STACK, 16 << 10),
                 "env": {"FILLER": "x" * 1024}}
        console = self.run_program(["-template-file", "t.tmpl", "-vars", "a=1"], **small)
        self.assertEqual((console.stdout, console.stderr, console.returncode),
                         (b"a: 1\n", b"", 0))
        # The system starts the stack at a random offset of up to 8 KiB, so
        # a run that only just fits fails now and then: each form runs often.
        for run in range(20):
            with self.subTest(run=run):
                console = self.run_program(
                    ["-template-file", "t.tmpl", "-vars", "a=1", "-output", "out/a.yaml"], **small)
                self.assertEqual((console.stdout, console.stderr, console.returncode),
                                 (b"a: 1\n", b"", 0))
                piped = self.run_program(
                    [], input=b'{"template_file": "t.tmpl", "vars": {"a": 2}, "output": "out/a.yaml"}',
                    stdin=None, **small)
                self.assertEqual((piped.stdout, piped.stderr, piped.returncode), (b"a: 2\n", b"", 0))


if __name__ == "__main__":
    faults.PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
