#!/usr/bin/env python3
"""dorvale-cli on folders: the scan-mode switch (--walk, --mft, automatic), clear failures, the
same CSV with one and with many listing threads, and root totals as find and stat count them.

Usage: walk_cli_test.py DORVALE_CLI
"""
import os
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
    os.symlink("a", os.path.join(root, "link-to-a"))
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

    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
