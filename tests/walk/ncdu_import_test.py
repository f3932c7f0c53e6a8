#!/usr/bin/env python3
"""dorvale-cli scan of ncdu's and gdu's own exports of a real tree: the root's totals are du's
(allocated counting each inode once, apparent counting every name as the table does; the
folders' own sizes left out, as the table holds none), every name arrives with its bytes, and
an export cut short fails with the position.

Usage: ncdu_import_test.py DORVALE_CLI
"""
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile

NAMES = [b"bad\xffname", b"new\nline", b'q"u\\o\tte', "é€😀".encode(), b".hidden", b"empty"]


def make_tree(root):
    for d in [b"a", b"a/b", b"a/b/c", b"empty-folder", b"d\xfe"]:
        os.mkdir(os.path.join(root, d))
    for i, name in enumerate(NAMES):
        with open(os.path.join(root, name), "wb") as out:
            out.write(b"x" * (i * 1500))
    with open(os.path.join(root, b"a/f2"), "wb") as out:
        out.write(b"y" * 12345)
    os.link(os.path.join(root, b"a/f2"), os.path.join(root, b"a/b/c/f2-again"))
    os.link(os.path.join(root, b"a/f2"), os.path.join(root, b"f2-third"))
    with open(os.path.join(root, b"a/b/sparse"), "wb") as out:
        out.seek(1 << 20)
        out.write(b"z" * 4096)
        out.truncate(10 << 20)
    os.symlink(b"a", os.path.join(root, b"link"))
    os.sync()


def du_bytes(root, *flags):
    p = subprocess.run(["du", "-s", *flags, root], capture_output=True, check=True)
    return int(p.stdout.split()[0])


def tree_facts(root):
    """Every path below root, the folders' own (allocated, apparent), files and folders."""
    paths, own_alloc, own_apparent, files, folders = set(), 0, 0, 0, 0
    for dirpath, dirnames, filenames in os.walk(root):
        st = os.lstat(dirpath)
        own_alloc += st.st_blocks * 512
        own_apparent += st.st_size
        for name in dirnames + filenames:
            path = os.path.join(dirpath, name)
            paths.add(path)
            if os.path.isdir(path) and not os.path.islink(path):
                folders += 1
            else:
                files += 1
    return paths, own_alloc, own_apparent, files, folders


def export(tool, root, out):
    if tool == "ncdu":
        return subprocess.run(["ncdu", "-o", out, root], capture_output=True)
    return subprocess.run(["gdu", "-n", "-o", out, root], capture_output=True)


def scan_csv(cli, export_file):
    p = subprocess.run([cli, "scan", export_file, "--format=csv", "--no-progress"], capture_output=True)
    text = p.stdout.decode("utf-8", "surrogateescape")
    rows = list(csv.reader(io.StringIO(text, newline="")))[1:]
    return p, [[r[0].encode("utf-8", "surrogateescape")] + r[1:] for r in rows]


def main():
    cli = sys.argv[1]
    tools = [t for t in ("ncdu", "gdu") if shutil.which(t)]
    if not tools:
        print("SKIP: neither ncdu nor gdu is installed")
        return 77
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory(prefix="dorvale-ncdu-import-") as tmp:
        root = os.path.join(tmp.encode(), b"tree")
        os.mkdir(root)
        make_tree(root)
        paths, own_alloc, own_apparent, files, folders = tree_facts(root)
        allocated = du_bytes(root, "-B1") - own_alloc
        apparent = du_bytes(root, "-b", "-l") - own_apparent
        for tool in tools:
            out = os.path.join(tmp, tool + ".json")
            p = export(tool, root, out)
            check(p.returncode == 0, "%s -o failed: %s" % (tool, p.stderr.decode()))
            p, rows = scan_csv(cli, out)
            check(p.returncode == 0, "%s export: dorvale-cli failed: %s" % (tool, p.stderr.decode()))
            if not rows:
                continue
            top = rows[0]
            check(top[0] == root, "%s export: root row %r" % (tool, top[0]))
            check(top[1:6] == ["folder", str(apparent), str(allocated), str(files), str(folders)],
                  "%s export: root %s, du %s" % (tool, top[1:6], [apparent, allocated, files, folders]))
            # gdu has already replaced bytes that are not UTF-8 with U+FFFD.
            expected = paths if tool == "ncdu" else {p.decode("utf-8", "replace").encode() for p in paths}
            check({r[0] for r in rows[1:]} == expected,
                  "%s export: paths differ: %r" % (tool, {r[0] for r in rows[1:]} ^ expected))
            with open(out, "rb") as f:
                whole = f.read()
            cut = os.path.join(tmp, tool + "-cut.json")
            with open(cut, "wb") as f:
                f.write(whole[:len(whole) // 2])
            p = subprocess.run([cli, "scan", cut, "--no-progress"], capture_output=True)
            check(p.returncode == 1 and b"dorvale-cli: Cannot read the ncdu export: line " in p.stderr,
                  "%s export cut in half: status %d, %s" % (tool, p.returncode, p.stderr.decode()))
            counted = [r for r in rows if r[0].endswith((b"f2", b"f2-again", b"f2-third"))]
            check(sorted(r[1] for r in counted) == ["file", "link", "link"],
                  "%s export: the three names of one file: %s" % (tool, counted))

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
