"""dorvale-cli on an ntfs-3g volume filled with a large real tree copied from /usr, checked
name by name against The Sleuth Kit. ntfs-3g moves the name of a folder with many
thousands of entries out of its base record into an extension record (marked in use only,
without the folder flag); files with many hard links spread their names the same way.

usage: test_large_tree.py DORVALE_CLI
"""
import os
import subprocess
import sys
import unittest

import ntfs_support as ns

ROOT = "C:\\"
MiB = 1024 * 1024
R = 1024
FILE_NAME = 0x30
# (source, name on the volume). The folder of manual pages is the one large enough; the
# drivers are one file with a dozen hard links.
SOURCES = [("/usr/share/man/man1", "man1"), ("/usr/lib/x86_64-linux-gnu/dri", "dri")]


def copy_sorted(src, dest):
    """Copies a tree in name order (the order that grows the big folder's index so that
    ntfs-3g moves its name out), whatever order the source's inodes are in; hard links stay
    links."""
    os.mkdir(dest)
    pack = subprocess.Popen(["tar", "-C", src, "--sort=name", "-cf", "-", "."], stdout=subprocess.PIPE)
    unpack = subprocess.run(["tar", "-C", dest, "--no-same-owner", "-xf", "-"], stdin=pack.stdout,
                            capture_output=True)
    pack.stdout.close()
    if pack.wait() != 0 or unpack.returncode != 0:
        raise AssertionError(f"could not copy {src}: {unpack.stderr.decode(errors='replace')}")


def tree_bytes(path):
    seen, total = set(), 0
    for dirpath, dirnames, filenames in os.walk(path):
        for name in filenames:
            st = os.lstat(os.path.join(dirpath, name))
            if st.st_ino not in seen:
                seen.add(st.st_ino)
                total += st.st_size
    return total


def fixed_up(record, sector=512):
    """The record with its sector ends put back from the update sequence array."""
    r = bytearray(record)
    usa, count = int.from_bytes(r[4:6], "little"), int.from_bytes(r[6:8], "little")
    for i in range(1, min(count, R // sector + 1)):
        r[i * sector - 2:i * sector] = r[usa + 2 * i:usa + 2 * i + 2]
    return bytes(r)


def record_attribute_types(record):
    """Attribute type codes of one fixed-up FILE record, in record order."""
    pos, types = int.from_bytes(record[0x14:0x16], "little"), []
    while pos + 8 <= R:
        kind = int.from_bytes(record[pos:pos + 4], "little")
        length = int.from_bytes(record[pos + 4:pos + 8], "little")
        if kind == 0xFFFFFFFF or length == 0:
            break
        types.append(kind)
        pos += length
    return types


def bases_named_elsewhere(image):
    """(record number, is folder) of base records in use that hold no $FILE_NAME themselves."""
    mft = ns.run(["icat", image, "0"]).stdout
    found = []
    for n in range(24, len(mft) // R):
        r = fixed_up(mft[n * R:(n + 1) * R])
        in_use, base = r[0x16] & 1, int.from_bytes(r[0x20:0x26], "little")
        if r[:4] == b"FILE" and in_use and not base and FILE_NAME not in record_attribute_types(r):
            found.append((n, bool(r[0x16] & 2)))
    return found


class LargeTree(unittest.TestCase):
    longMessage = False

    @classmethod
    def setUpClass(cls):
        try:
            ns.require_fuse()
            ns.require_tools("fls", "istat", "icat", "tar")
        except ns.Unavailable as e:
            raise unittest.SkipTest(str(e))
        cls.sources = [(src, name) for src, name in SOURCES if os.path.isdir(src)]
        if not cls.sources:
            raise unittest.SkipTest("none of the source trees exists")
        cls.tmp = ns.scratch_dir(cls, "dorvale-large-tree-")
        cls.image = os.path.join(cls.tmp, "volume.ntfs")
        mount_point = os.path.join(cls.tmp, "mnt")
        os.mkdir(mount_point)
        size = max(256 * MiB, 2 * sum(tree_bytes(src) for src, _ in cls.sources))
        ns.make_volume(cls.image, size)
        with ns.Mount(cls.image, mount_point):
            for src, name in cls.sources:
                copy_sorted(src, os.path.join(mount_point, name))
        cls.order, cls.table = ns.scan_table(cls.image)
        cls.entries = ns.tsk_listing(cls.image)

    def test_volume_has_the_intended_shape(self):
        named_elsewhere = bases_named_elsewhere(self.image)
        self.assertTrue(any(folder for _, folder in named_elsewhere),
                        "no folder's base record lost its name to an extension record; "
                        f"bases without names: {named_elsewhere}")

    def test_every_name_matches_sleuthkit(self):
        root = ns.root_entry_from_tsk(self.image)
        expected = ns.expected_table(self.entries, root, ROOT, "\\", self.table)
        problems = ns.table_differences(expected, self.table)
        self.assertFalse(problems, "volume against fls:\n  " + "\n  ".join(problems))
        problems = ns.link_problems(self.entries, self.table, ROOT, "\\")
        self.assertFalse(problems, "hard links:\n  " + "\n  ".join(problems))

    def test_table_is_in_tree_order(self):
        self.assertFalse(ns.tree_order_problems(self.order, self.table, ROOT, "\\"))


if __name__ == "__main__":
    sys.exit(ns.main())
