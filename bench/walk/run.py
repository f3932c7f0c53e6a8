#!/usr/bin/env python3
"""Times the folder walk of dorvale-cli against du, ncdu and gdu on a large real tree.

The tree is Debian's linux-source-6.1 unpacked COPIES times (at least 300,000 entries with the
default of 4). Every tool runs once to warm the cache, then ROUNDS times in turn, on all cores and
again pinned to two cores with `taskset -c 0,1`. Reported: the median wall time, the peak resident
memory (/usr/bin/time -v) and, for dorvale-cli, bytes per entry.

Usage: bench/walk/run.py [--cli PATH] [--dir DIR] [--copies N] [--rounds N]
Needs the Debian packages linux-source-6.1, ncdu, gdu and time (scripts/install-deps.sh bench).
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

PACKAGES = {"linux-source-6.1": "/usr/src/linux-source-6.1.tar.xz", "ncdu": "/usr/bin/ncdu",
            "gdu": "/usr/bin/gdu", "time": "/usr/bin/time"}


def ensure_packages(here):
    if all(os.path.exists(path) for path in PACKAGES.values()):
        return
    subprocess.run([os.path.join(here, "../../scripts/install-deps.sh"), "bench"], check=True)


def ensure_tree(tree, copies):
    os.makedirs(tree, exist_ok=True)
    first = os.path.join(tree, "copy1")
    if not os.path.exists(os.path.join(first, ".complete")):
        shutil.rmtree(first, ignore_errors=True)
        os.makedirs(first)
        print("unpacking linux-source-6.1 ...", flush=True)
        subprocess.run(["tar", "-xJf", PACKAGES["linux-source-6.1"], "-C", first], check=True)
        open(os.path.join(first, ".complete"), "w").close()
    for i in range(2, copies + 1):
        copy = os.path.join(tree, "copy%d" % i)
        if not os.path.exists(os.path.join(copy, ".complete")):
            shutil.rmtree(copy, ignore_errors=True)
            subprocess.run(["cp", "-a", first, copy], check=True)
    for extra in sorted(os.listdir(tree)):
        if re.fullmatch(r"copy\d+", extra) and int(extra[4:]) > copies:
            shutil.rmtree(os.path.join(tree, extra))


def count_entries(tree):
    out = subprocess.run(["find", tree, "-mindepth", "1", "-printf", "x"], check=True, capture_output=True)
    return len(out.stdout)


def timed(command):
    """Wall seconds and peak RSS (KiB) of one run."""
    start = time.perf_counter()
    run = subprocess.run(["/usr/bin/time", "-v", *command], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    if run.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), run.stderr))
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr).group(1))
    return seconds, rss


def measure(tools, prefix, rounds):
    results = {name: [] for name in tools}
    for command in tools.values():
        timed(prefix + command)  # warm
    for _ in range(rounds):
        for name, command in tools.items():
            results[name].append(timed(prefix + command))
    return {name: (statistics.median(s for s, _ in runs), max(r for _, r in runs)) for name, runs in results.items()}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--cli", default=os.path.join(here, "../../build/cli/dorvale-cli"))
    parser.add_argument("--dir", default="/var/tmp/dorvale-walk-bench")
    parser.add_argument("--copies", type=int, default=4)
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    if not os.access(args.cli, os.X_OK):
        sys.exit("dorvale-cli not found: " + args.cli + " (build it first, or pass --cli)")
    ensure_packages(here)
    tree = os.path.join(args.dir, "tree")
    ensure_tree(tree, args.copies)
    entries = count_entries(tree)
    tools = {
        "dorvale-cli": [os.path.abspath(args.cli), "scan", tree, "--format=summary", "--no-progress"],
        "du -s": ["du", "-s", tree],
        "ncdu": ["ncdu", "-0", "-o", "/dev/null", tree],
        "gdu": ["gdu", "-n", "-p", tree],
    }
    print("entries: %d   nproc: %s" % (entries, subprocess.run(["nproc"], capture_output=True, text=True).stdout.strip()))
    failed = False
    for label, prefix in (("all cores", []), ("taskset -c 0,1", ["taskset", "-c", "0,1"])):
        result = measure(tools, prefix, args.rounds)
        print("\n%s (median of %d warm runs)" % (label, args.rounds))
        print("  %-12s %9s %11s %10s" % ("tool", "seconds", "peak KiB", "B/entry"))
        for name, (seconds, rss) in result.items():
            print("  %-12s %9.3f %11d %10.0f" % (name, seconds, rss, rss * 1024 / entries))
        ours = result["dorvale-cli"][0]
        others = {n: s for n, (s, _) in result.items() if n != "dorvale-cli"}
        fastest = min(others.values())
        print("  dorvale-cli / fastest other: %.2f   / gdu: %.2f" % (ours / fastest, ours / result["gdu"][0]))
        failed |= ours >= fastest or (not prefix and ours > 0.6 * result["gdu"][0])
        failed |= result["dorvale-cli"][1] * 1024 / entries > 250
    print("\ntargets: faster than every other tool in both runs, <= 0.6 x gdu on all cores, <= 250 B/entry:",
          "missed" if failed else "met")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
