#!/usr/bin/env python3
"""dorvale-cli on folders: the scan-mode switch (--walk, --mft, automatic), clear failures, the
same CSV with one and with many listing threads, root totals as find and stat count them, and
the ncdu export read back by ncdu and gdu with du's totals.

Usage: walk_cli_test.py DORVALE_CLI
"""
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile


def run(cli, *args):
    return subprocess.run([cli, *args], capture_output=True)


def make_tree(root):
    for d in ["a", "a/b", "c", "empty"]:
        os.mkdir(os.path.join(root, d))
    for i, name in enumerate(["f1", "a/f2", "a/b/f3", "c/f4", "c/.hidden"]):
        with open(os.path.join(root, name), "wb") as out:
            out.write(b"x" * (1000 * i + 7))
    os.link(os.path.join(root, "a/f2"), os.path.join(root, "c/f2-again"))
    os.symlink("a/big", os.path.join(root, "link-to-big"))
    os.symlink("missing", os.path.join(root, "dangling"))


def system_totals(root):
    files = folders = logical = allocated = 0
    inodes = set()
    for dirpath, dirnames, filenames in os.walk(root):
        for name in dirnames + filenames:
            path = os.path.join(dirpath, name)
            st = os.lstat(path)
            if os.path.isdir(path):  # a link to a folder counts as a folder
                folders += 1
                continue
            files += 1
            logical += st.st_size
            if (st.st_dev, st.st_ino) not in inodes:
                inodes.add((st.st_dev, st.st_ino))
                blocks = st.st_blocks * 512
                allocated += blocks if blocks >= 4096 else 0
    return files, folders, logical, allocated


def make_links_tree(root, outside):
    for d in ["a", "b", "b/c"]:
        os.mkdir(os.path.join(root, d))
    for name, size in [("a/big", 100000), ("b/small", 5000), ("lonely", 3000), ("empty", 0)]:
        with open(os.path.join(root, name), "wb") as out:
            out.write(b"y" * size)
    for existing, new in [("a/big", "a/big-same-folder"), ("a/big", "b/c/big-deeper"), ("b/small", "small-top")]:
        os.link(os.path.join(root, existing), os.path.join(root, new))
    with open(os.path.join(outside, "shared"), "wb") as out:
        out.write(b"z" * 20000)
    os.link(os.path.join(outside, "shared"), os.path.join(root, "shared-from-outside"))
    os.symlink("a/big", os.path.join(root, "link-to-big"))
    fd = os.open(root, os.O_RDONLY)
    os.fsync(fd)  # allocations settle before du and the walk look
    os.close(fd)
    os.sync()


def du_bytes(root, *flags):
    return int(subprocess.run(["du", "-s", "-B1", *flags, root], capture_output=True, check=True).stdout.split()[0])


def folders_own(root):
    """(allocated, apparent, count) of the folders themselves, root included: du counts them,
    the table has no sizes for folders."""
    allocated = apparent = count = 0
    for dirpath, _, _ in os.walk(root):
        st = os.lstat(dirpath)
        allocated += st.st_blocks * 512
        apparent += st.st_size
        count += 1
    return allocated, apparent, count


def export_files(tree, prefix=""):
    """{path: info} of every file in an ncdu export tree."""
    here = prefix + "/" + tree[0]["name"] if prefix else tree[0]["name"]
    files = {}
    for child in tree[1:]:
        if isinstance(child, list):
            files.update(export_files(child, here))
        else:
            files[here + "/" + child["name"]] = child
    return files


def sizes_and_link(info):
    """What ncdu keeps of a file; it leaves out sizes of 0."""
    return (info.get("asize", 0), info.get("dsize", 0), info.get("ino"), info.get("nlink"), info.get("hlnkc", False))


def counted_once(files, field):
    seen, total = set(), 0
    for info in files.values():
        ino = info.get("ino") if info.get("hlnkc") else None
        if ino is None or ino not in seen:
            total += info.get(field, 0)
        seen.add(ino)
    return total


def check_ncdu_export(cli, check):
    """Hard links share their inode and link count, so that ncdu and gdu count them once as
    du does; only the folders' own sizes, which the table does not hold, differ."""
    with tempfile.TemporaryDirectory(prefix="dorvale-walk-ncdu-") as tmp:
        root, outside = os.path.join(tmp, "tree"), os.path.join(tmp, "outside")
        os.mkdir(root)
        os.mkdir(outside)
        make_links_tree(root, outside)
        p = run(cli, "scan", root, "--format=ncdu", "--no-progress", "--walk")
        check(p.returncode == 0, "ncdu export failed: " + p.stderr.decode())
        export = os.path.join(tmp, "export.json")
        with open(export, "wb") as f:
            f.write(p.stdout)
        files = export_files(json.loads(p.stdout)[3])
        for path, info in files.items():
            st = os.lstat(path)
            if st.st_nlink > 1 and not stat.S_ISDIR(st.st_mode):
                check((info.get("ino"), info.get("nlink"), info.get("hlnkc")) == (st.st_ino, st.st_nlink, True),
                      "%s exported as %s, inode %d with %d links" % (path, info, st.st_ino, st.st_nlink))
            else:
                check("ino" not in info and "hlnkc" not in info, "%s exported as a link: %s" % (path, info))

        own_alloc, own_apparent, folders = folders_own(root)
        du_alloc, du_apparent = du_bytes(root), du_bytes(root, "--apparent-size")
        check(counted_once(files, "dsize") == du_alloc - own_alloc,
              "export's allocated %d, du's %d without folders" % (counted_once(files, "dsize"), du_alloc - own_alloc))
        check(counted_once(files, "asize") == du_apparent - own_apparent,
              "export's apparent %d, du's %d without folders" % (counted_once(files, "asize"), du_apparent - own_apparent))

        if shutil.which("ncdu"):
            again = os.path.join(tmp, "ncdu-again.json")
            p = subprocess.run(["ncdu", "-f", export, "-o", again], capture_output=True)
            check(p.returncode == 0, "ncdu -f: " + p.stderr.decode())
            with open(again) as f:
                theirs = {k: sizes_and_link(v) for k, v in export_files(json.load(f)[3]).items()}
            check(theirs == {k: sizes_and_link(v) for k, v in files.items()}, "ncdu read the export back differently")
        if shutil.which("gdu"):
            # gdu gives a folder without sizes one 4 KiB block, and counts each inode once.
            for flags, du_total, own in ((["-s"], du_alloc, own_alloc), (["-s", "-a"], du_apparent, own_apparent)):
                p = subprocess.run(["gdu", "-f", export, "-n", "-p", "--no-prefix", *flags], capture_output=True)
                check(p.returncode == 0, "gdu -f: " + p.stderr.decode())
                shown = int(p.stdout.split()[0])
                expected = du_total - own + 4096 * folders
                check(shown == expected, "gdu %s shows %d, du %d with 4096 per folder" % (flags, shown, expected))


def check_capped_totals(cli, check):
    """Three files of the largest size an export holds: the root's total stops at the largest
    64-bit value instead of wrapping, and the scan ends with a warning."""
    export = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data", "three_largest_files.json")
    p = run(cli, "scan", export, "--format=csv", "--no-progress")
    check(p.returncode == 3, "capped totals: status %d, %s" % (p.returncode, p.stderr.decode()))
    check(b"dorvale-cli: warning: Some totals are larger than 18446744073709551615 bytes" in p.stderr,
          "capped totals: no warning: " + p.stderr.decode())
    rows = p.stdout.decode().splitlines()
    check(len(rows) == 5 and rows[1].split(",")[:6] == ["/big", "folder", str(2**64 - 1), str(2**64 - 1), "3", "0"],
          "capped totals: root row %r" % rows[1:2])


def main():
    cli = sys.argv[1]
    failures = []

    def check(ok, what):
        if not ok:
            failures.append(what)

    with tempfile.TemporaryDirectory(prefix="dorvale-walk-cli-") as root:
        make_tree(root)
        single = run(cli, "scan", root, "--format=csv", "--threads=1")
        many = run(cli, "scan", root + "/", "--format=csv", "--threads=6", "--walk")
        check(single.returncode == 0 and many.returncode == 0, "scans failed: " + single.stderr.decode())
        check(single.stdout == many.stdout, "one and six threads give different tables")
        lines = single.stdout.decode().splitlines()
        check(lines[1].split(",")[0] == root, "root row is not named by the folder: " + lines[1])

        files, folders, logical, allocated = system_totals(root)
        root_row = lines[1].split(",")
        check(root_row[1:6] == ["folder", str(logical), str(allocated), str(files), str(folders)],
              "root totals %s, system counts %s" % (root_row[1:6], [logical, allocated, files, folders]))

        summary = run(cli, "scan", root, "--no-progress")
        check(summary.returncode == 0 and ("Files:     %d\n" % files).encode() in summary.stdout,
              "summary: " + summary.stdout.decode())

        mft = run(cli, "scan", root, "--mft")
        check(mft.returncode == 1 and b"not the mount point of an NTFS volume" in mft.stderr,
              "--mft on a plain folder: " + mft.stderr.decode())
        not_folder = run(cli, "scan", os.path.join(root, "f1"), "--walk")
        check(not_folder.returncode == 1 and b"Not a directory" in not_folder.stderr,
              "--walk on a file: " + not_folder.stderr.decode())
        missing = run(cli, "scan", os.path.join(root, "nothing-here"), "--walk")
        check(missing.returncode == 1 and b"No such file or directory" in missing.stderr,
              "--walk on nothing: " + missing.stderr.decode())

    check_ncdu_export(cli, check)
    check_capped_totals(cli, check)

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
