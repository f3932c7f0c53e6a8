"""dorvale-cli on an ntfs-3g volume holding a chain of 300 folders, with files at depths on both
sides of 256: the MFT scan keeps every file, as the mounted tree and The Sleuth Kit list
them. A dump of the volume whose first two folders are made each other's parents leaves the
chain out, with a warning and exit status 3.

usage: test_deep_chain.py DORVALE_CLI
"""
import os
import sys
import unittest

import ntfs_support as ns

MiB = 1024 * 1024
R = 1024
CHAIN = 300
FILE_DEPTHS = [100, 254, 255, 256, 257, 299, 300]  # folders above each file
FILE_NAME = 0x30


def folder_rel(depth):
    return "/".join(f"d{i}" for i in range(1, depth + 1))


def file_rel(depth):
    return folder_rel(depth) + f"/f{depth}.txt"


def windows_path(rel):
    return "C:\\" + rel.replace("/", "\\")


def fill(mount_point):
    os.makedirs(os.path.join(mount_point, folder_rel(CHAIN)))
    for depth in FILE_DEPTHS:
        with open(os.path.join(mount_point, file_rel(depth)), "wb") as f:
            f.write(b"x" * depth)


def file_name_values(record):
    """Offsets of the values of a record's $FILE_NAME attributes (all resident)."""
    pos, found = int.from_bytes(record[0x14:0x16], "little"), []
    while pos + 8 <= len(record):
        kind = int.from_bytes(record[pos:pos + 4], "little")
        length = int.from_bytes(record[pos + 4:pos + 8], "little")
        if kind == 0xFFFFFFFF or length == 0:
            break
        if kind == FILE_NAME:
            found.append(pos + int.from_bytes(record[pos + 0x14:pos + 0x16], "little"))
        pos += length
    return found


def record_named(dump, name):
    """(record number, its sequence number, $FILE_NAME value offsets) of the one record named
    `name`. The update sequence covers only the last two bytes of each sector, which none of
    the fields read here lie in."""
    wanted = name.encode("utf-16-le")
    for n in range(len(dump) // R):
        record = dump[n * R:(n + 1) * R]
        if record[:4] != b"FILE":
            continue
        values = file_name_values(record)
        for v in values:
            length = record[v + 0x40]
            if record[v + 0x42:v + 0x42 + 2 * length] == wanted:
                return n, int.from_bytes(record[0x10:0x12], "little"), [n * R + x for x in values]
    raise AssertionError(f"no record named {name}")


class DeepChain(unittest.TestCase):
    longMessage = False

    @classmethod
    def setUpClass(cls):
        ns.skip_without_fuse()
        cls.tmp = ns.scratch_dir(cls, "dorvale-deep-chain-")
        cls.image = os.path.join(cls.tmp, "volume.ntfs")
        mount_point = os.path.join(cls.tmp, "mnt")
        os.mkdir(mount_point)
        ns.make_volume(cls.image, 32 * MiB)
        with ns.Mount(cls.image, mount_point) as mount:
            fill(mount_point)
            cls.walked = {rel for rel in ns.walk_mount(mount.mount_point) if rel.endswith(".txt")}

    def files_of(self, rows):
        return {p for p, r in rows.items() if r.kind == "file" and p.rsplit("\\", 1)[-1].startswith("f")}

    def test_every_depth_is_scanned(self):
        p = ns.cli("scan", self.image, "--format=csv", "--no-progress")
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertEqual(p.stderr, b"")
        _, rows = ns.parse_csv(p.stdout)
        expected = {windows_path(file_rel(d)) for d in FILE_DEPTHS}
        self.assertEqual({windows_path(rel) for rel in self.walked}, expected)
        self.assertEqual(self.files_of(rows), expected)
        for depth in FILE_DEPTHS:
            self.assertEqual(rows[windows_path(file_rel(depth))].size, depth)
        top = rows[windows_path("d1")]
        self.assertEqual((top.files, top.folders, top.size), (len(FILE_DEPTHS), CHAIN - 1, sum(FILE_DEPTHS)))

    def test_sleuthkit_lists_the_same_files(self):
        # fls -r stops descending at 128 levels, so the chain is followed one folder at a time.
        try:
            ns.require_tools("fls")
        except ns.Unavailable as e:
            self.skipTest(str(e))
        listed, inode, rel = set(), 5, ""
        while inode is not None:
            p = ns.run(["fls", self.image, str(inode)])
            self.assertEqual(p.returncode, 0, p.stderr)
            inode, folder = None, rel
            for line in p.stdout.decode().splitlines():
                kind_addr, name = line.split("\t", 1)
                if name.startswith("d") and kind_addr.startswith("d/d"):
                    inode, rel = int(kind_addr.split()[1].split("-")[0]), f"{folder}/{name}".lstrip("/")
                elif name.endswith(".txt"):
                    listed.add(f"{folder}/{name}")
        self.assertEqual(rel, folder_rel(CHAIN))
        self.assertEqual(listed, {file_rel(d) for d in FILE_DEPTHS})

    def test_folders_that_are_each_others_parents_are_left_out_with_a_warning(self):
        dump = os.path.join(self.tmp, "cycle.mft")
        p = ns.cli("dump-mft", self.image, dump, "--force")
        self.assertEqual(p.returncode, 0, p.stderr)
        with open(dump, "rb") as f:
            data = bytearray(f.read())
        d1, _, d1_names = record_named(data, "d1")
        d2, d2_sequence, _ = record_named(data, "d2")
        for v in d1_names:
            data[v:v + 8] = (d2 | d2_sequence << 48).to_bytes(8, "little")
        with open(dump, "wb") as f:
            f.write(data)
        p = ns.cli("scan", dump, "--format=csv", "--no-progress")
        self.assertEqual(p.returncode, 3, p.stderr)
        # The whole chain: 300 folders and 7 files.
        self.assertIn(b"dorvale-cli: warning: 307 entries were left out", p.stderr)
        _, rows = ns.parse_csv(p.stdout)
        self.assertFalse([path for path in rows if path.startswith("C:\\d1")])
        self.assertIn("C:\\$MFT", rows)


if __name__ == "__main__":
    sys.exit(ns.main())
