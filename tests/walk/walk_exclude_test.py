#!/usr/bin/env python3
"""dorvale-cli --exclude on a real tree: the walk lists what find lists when it prunes the same
folders (names matched whole, case ignored, wildcards and ";" alternatives), the pruned folders
are rows of kind "excluded" with no size, files are never excluded, the totals count only what
was entered, one listing thread gives the same table as many, and the ncdu export marks the
folders as ncdu does and reads back to the same table.

Usage: walk_exclude_test.py DORVALE_CLI
"""
import csv
import io
import json
import os
import subprocess
import sys
import tempfile

PATTERNS = ["node_modules", ".cache;*.tmp"]
FIND_PRUNE = ["(", "-type", "d", "(", "-iname", "node_modules", "-o", "-iname", ".cache", "-o", "-iname", "*.tmp",
              ")", ")"]


def make_tree(root):
    folders = ["app", "app/node_modules", "app/node_modules/left-pad", "app/src", "app/src/NODE_MODULES",
               "my_node_modules", "home", "home/.cache", "home/.cache/deep", "home/work.tmp", "home/keep",
               "home/keep/x.tmp.d"]
    for d in folders:
        os.mkdir(os.path.join(root, d))
    files = {"app/index.js": 1200, "app/node_modules/left-pad/index.js": 90000, "app/src/NODE_MODULES/big": 50000,
             "my_node_modules/kept": 3000, "home/.cache/deep/blob": 70000, "home/work.tmp/scratch": 40000,
             "home/keep/x.tmp.d/inside": 2500, "home/node_modules": 777, "home/notes.tmp": 400}
    for name, size in files.items():
        with open(os.path.join(root, name), "wb") as out:
            out.write(b"n" * size)


def cli_rows(cli, root, *extra):
    args = [cli, "scan", root, "--walk", "--no-progress", "--format=csv"] + ["--exclude=" + p for p in PATTERNS]
    out = subprocess.run(args + list(extra), capture_output=True, check=True).stdout.decode()
    return list(csv.DictReader(io.StringIO(out)))


def find_paths(root):
    out = subprocess.run(["find", root] + FIND_PRUNE + ["-prune", "-print", "-o", "-print"], capture_output=True,
                         check=True).stdout.decode()
    return set(out.splitlines())


def find_excluded(root):
    out = subprocess.run(["find", root] + FIND_PRUNE + ["-prune", "-print"], capture_output=True,
                         check=True).stdout.decode()
    return set(out.splitlines())


def main():
    cli = sys.argv[1]
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory() as tmp:
        root = os.path.join(tmp, "tree")
        os.mkdir(root)
        make_tree(root)
        rows = cli_rows(cli, root)
        check({r["path"] for r in rows} == find_paths(root), "the walk lists what find -prune lists")
        excluded = {r["path"] for r in rows if r["kind"] == "excluded"}
        check(excluded == find_excluded(root), f"excluded rows {sorted(excluded)}")
        check(all(r["size"] == "0" and r["files"] == "0" for r in rows if r["kind"] == "excluded"),
              "excluded rows have no size")
        check(os.path.join(root, "home/node_modules") in {r["path"] for r in rows if r["kind"] == "file"},
              "a file named like a pattern is listed as a file")
        entered = [p for p in find_paths(root) if os.path.isfile(p)]
        total = sum(os.path.getsize(p) for p in entered)
        check(rows[0]["path"] == root and int(rows[0]["size"]) == total,
              f"root size {rows[0]['size']} = {total}, the files outside excluded folders")
        check(cli_rows(cli, root, "--threads=1") == rows, "one listing thread gives the same table")

        ncdu = subprocess.run([cli, "scan", root, "--walk", "--no-progress", "--format=ncdu"] +
                              ["--exclude=" + p for p in PATTERNS], capture_output=True, check=True).stdout
        marked = []

        def collect(node, path):
            info = node[0] if isinstance(node, list) else node
            here = info["name"] if path is None else path + "/" + info["name"]
            if "excluded" in info:
                marked.append((here, info["excluded"], isinstance(node, list)))
            if isinstance(node, list):
                for child in node[1:]:
                    collect(child, here)

        collect(json.loads(ncdu)[3], None)
        check(sorted(m[0] for m in marked) == sorted(excluded) and all(m[1] == "pattern" and not m[2] for m in marked),
              f"ncdu marks the excluded folders as objects with \"excluded\":\"pattern\": {marked}")
        export = os.path.join(tmp, "export.json")
        with open(export, "wb") as out:
            out.write(ncdu)
        back = subprocess.run([cli, "scan", export, "--no-progress", "--format=csv"], capture_output=True,
                              check=True).stdout.decode()
        back_rows = list(csv.DictReader(io.StringIO(back)))
        key = lambda r: (r["path"], r["kind"], r["size"])
        check(sorted(map(key, back_rows)) == sorted(map(key, rows)), "the ncdu export reads back to the same table")

        bad = subprocess.run([cli, "scan", root, "--exclude="], capture_output=True)
        check(bad.returncode == 2 and b"--exclude needs a pattern" in bad.stderr, "an empty pattern is a usage error")

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
