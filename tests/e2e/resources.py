#!/usr/bin/env python3
"""Runs the built program under tight resources: the engine's stack under
address-space and data limits, and a main thread with a tiny stack.

Usage: resources.py PROGRAM [unittest arguments]
"""

import json
import os
import resource
import sys
import unittest

import faults
from faults import Workspace, limit, needs_address_limits

# The sanitizers map their shadow memory as data, so a data limit does not
# measure the program itself.
needs_plain_memory = unittest.skipIf(
    os.environ.get("YAMLGEN_SANITIZED") == "1",
    "data limits: the sanitizers' shadow memory counts as data")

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


class SmallMainStack(Workspace):
    """The main thread keeps no large buffer on its stack: the program runs
    with as little stack as `cat` needs."""

    def test_runs_with_a_16_kib_stack(self):
        self.put("t.tmpl", "a: {{.a}}\n")
        # A bare environment: the stack must hold it as well.
        small = {"preexec_fn": limit(resource.RLIMIT_STACK, 16 << 10), "env": {}}
        console = self.run_program(["-template-file", "t.tmpl", "-vars", "a=1"], **small)
        self.assertEqual((console.stdout, console.stderr, console.returncode),
                         (b"a: 1\n", b"", 0))
        piped = self.run_program([], input=b'{"template_file": "t.tmpl", "vars": {"a": 2}}',
                                 stdin=None, **small)
        self.assertEqual((piped.stdout, piped.stderr, piped.returncode), (b"a: 2\n", b"", 0))


if __name__ == "__main__":
    faults.PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
