#!/usr/bin/env python3
"""Writes the piped-mode benchmark document: nested service records in "vars".

The same document bench/json_bench.cpp builds in memory, for measuring the
program itself on a file (the data is generated, never committed):

    python3 tools/gen_json_bench.py /tmp/records.json            # about 100 MB
    python3 tools/gen_json_bench.py /tmp/small.json --mb 10
    /usr/bin/time -v build/release/src/cmd/yamlgen < /tmp/records.json
"""

import argparse

TIERS = ["backend", "frontend", "batch"]
ZONES = ["eu-west-1a", "eu-west-1b", "us-east-2c", "ap-south-1a"]
HEADER = ('{"template":"services","output":"out/services.yaml",'
          '"vars":{"environment":"production","services":[')
FOOTER = "]}}"


def record(i):
    team = "team-%d" % (i % 50)
    tier = TIERS[i % 3]
    zone = ZONES[i % 4]
    text = (
        '{"id":%d,"name":"service-%d","enabled":%s,"weight":0.%d,'
        '"owner":{"team":"%s","email":"%s@example.com"},'
        '"ports":[%d,%d],"labels":{"tier":"%s","zone":"%s"},'
        '"description":"Service %d serves requests for the %s tier in %s."'
        % (i, i, "true" if i % 3 != 0 else "false", i % 100 + 1, team, team,
           8000 + i % 1000, 9000 + i % 1000, tier, zone, i, tier, zone))
    # Every tenth record carries escapes and non-ASCII text.
    if i % 10 == 0:
        text += r',"note":"caf\u00e9 \"line\"\nsecond line \u2014 \u00fcber"'
    return text + "}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output", help="file to write")
    parser.add_argument("--mb", type=float, default=100.0,
                        help="approximate size in megabytes (10^6 bytes)")
    args = parser.parse_args()
    target = int(args.mb * 1000 * 1000)
    size = len(HEADER)
    with open(args.output, "w", encoding="ascii", newline="") as out:
        out.write(HEADER)
        i = 0
        while size < target:
            piece = ("," if i > 0 else "") + record(i)
            out.write(piece)
            size += len(piece)
            i += 1
        out.write(FOOTER)


if __name__ == "__main__":
    main()
