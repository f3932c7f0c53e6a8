#!/usr/bin/env python3
"""The Windows NTFS fixture mounted read-only through ntfs-3g: walking the mount gives the same
files, sizes, allocations and times as the MFT scan of the image, for everything ntfs-3g shows;
scanning the mount point without --walk reads the MFT itself.

Usage: ntfs_walk_test.py DORVALE_CLI FIXTURES_DIR. Exit 77 (skipped) without root, FUSE or ntfs-3g.
"""
import csv
import io
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def scan(cli, target, *options):
    out = subprocess.run([cli, "scan", target, "--format=csv", "--no-progress", *options],
                         check=True, capture_output=True)
    return list(csv.DictReader(io.StringIO(out.stdout.decode("utf-8", "surrogateescape"))))


def by_relative_path(rows, root, separator):
    table = {}
    for row in rows:
        path = row["path"]
        rel = path[len(root):].lstrip(separator).replace(separator, "/")
        table[rel] = row
    return table


def shown_by_ntfs3g(rel):
    top = rel.split("/")[0]
    return not top.startswith("$") or top == "$RECYCLE.BIN"


def main():
    cli, fixtures = sys.argv[1], sys.argv[2]
    image_xz = os.path.join(fixtures, "win10-4k.ntfs.xz")
    if os.geteuid() != 0 or not os.path.exists("/dev/fuse") or not shutil.which("ntfs-3g"):
        print("skipped: needs root, /dev/fuse and ntfs-3g")
        return SKIP
    if not os.path.exists(image_xz):
        if os.environ.get("CI") == "true":
            print("FAIL: fixture missing: " + image_xz + "; CI=true requires the NTFS fixtures")
            return 1
        print("skipped: fixture missing: " + image_xz)
        return SKIP
    work = tempfile.mkdtemp(prefix="dorvale-ntfs-walk-")
    image = os.path.join(work, "win10-4k.ntfs")
    mount = os.path.join(work, "mnt")
    os.mkdir(mount)
    mounted = False
    try:
        with open(image, "wb") as out:
            xz = subprocess.Popen(["xz", "-dc", image_xz], stdout=subprocess.PIPE)
            subprocess.run(["cp", "--sparse=always", "/dev/stdin", image], stdin=xz.stdout, check=True)
            xz.wait()
        if subprocess.run(["ntfs-3g", "-o", "ro", image, mount]).returncode != 0:
            print("skipped: ntfs-3g could not mount the fixture")
            return SKIP
        mounted = True

        mft = by_relative_path(scan(cli, image), "C:", "\\")
        walked = by_relative_path(scan(cli, mount, "--walk"), mount, "/")
        shown = {rel for rel in mft if rel and shown_by_ntfs3g(rel)}
        failures = []
        if set(walked) - {""} != shown:
            failures.append("paths differ: walk only %s, MFT only %s"
                            % (sorted(set(walked) - shown - {""}), sorted(shown - set(walked))))
        for rel in sorted(shown & set(walked)):
            fields = ["kind", "size", "allocated"] + (["modified"] if mft[rel]["kind"] == "file" else [])
            for field in fields:
                if walked[rel][field] != mft[rel][field]:
                    failures.append("%s: %s %s (walk) vs %s (MFT)" % (rel, field, walked[rel][field], mft[rel][field]))

        # Without --walk the mount point of a readable NTFS volume is scanned through its MFT.
        through_mount = by_relative_path(scan(cli, mount), mount, "/")
        if set(through_mount) != set(mft) or any(through_mount[r]["size"] != mft[r]["size"] for r in mft):
            failures.append("scanning the mount point did not read the MFT")
        for failure in failures:
            print("FAIL: " + failure)
        return 1 if failures else 0
    finally:
        if mounted:
            subprocess.run(["umount", mount])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
