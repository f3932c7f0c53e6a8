#!/usr/bin/env python3
"""Makes an NTFS image through mkntfs and ntfs-3g holding COPIES copies of a source tree's shape.

Folders and names are copied as they are; every file gets the source file's size through
truncate, so its data is sparse: the MFT looks like a real volume's while the image stays small.
Runs as root (mounting). Usage: make_ntfs3g_volume.py SOURCE IMAGE [--copies N] [--size-gib N]
"""
import argparse
import os
import subprocess
import sys
import tempfile


def replicate(source, target):
    entries = 0
    for root, dirs, files in os.walk(source):
        rel = os.path.relpath(root, source)
        dest = target if rel == "." else os.path.join(target, rel)
        for d in dirs:
            os.mkdir(os.path.join(dest, d))
        for f in files:
            path = os.path.join(root, f)
            if os.path.islink(path):
                continue
            with open(os.path.join(dest, f), "wb") as out:
                out.truncate(os.lstat(path).st_size)
        entries += len(dirs) + len(files)
    return entries


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("source")
    parser.add_argument("image")
    parser.add_argument("--copies", type=int, default=6)
    parser.add_argument("--size-gib", type=int, default=4)
    args = parser.parse_args()
    if os.geteuid() != 0:
        sys.exit("needs root to mount the image through ntfs-3g")
    with open(args.image, "wb") as image:
        image.truncate(args.size_gib << 30)
    subprocess.run(["mkntfs", "-F", "-Q", "-q", args.image], check=True)
    mount = tempfile.mkdtemp(prefix="dorvale-ntfs3g.")
    subprocess.run(["ntfs-3g", args.image, mount], check=True)
    try:
        total = 0
        for i in range(1, args.copies + 1):
            copy = os.path.join(mount, "copy%d" % i)
            os.mkdir(copy)
            total += 1 + replicate(args.source, copy)
        print("entries: %d" % total)
    finally:
        subprocess.run(["umount", mount], check=True)
        os.rmdir(mount)
    return 0


if __name__ == "__main__":
    sys.exit(main())
