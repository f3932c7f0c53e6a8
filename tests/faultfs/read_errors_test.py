"""dorvale-cli on a real NTFS volume whose MFT has bad sectors, and on a dump with bad sectors:
the file is served through faultfs, which fails reads in chosen byte ranges with EIO from the
kernel.

usage: read_errors_test.py DORVALE_CLI FAULTFS
Exit 77 (skipped) without root, /dev/fuse, mkntfs or ntfs-3g.
"""
import os
import struct
import subprocess
import sys
import time
import unittest

import layouts
import ntfs_support as ns

UNUSED_RECORDS = (17, 2)  # first record, count: formatted but unused, inside the first chunk
VICTIM = "dir2\\file7.txt"  # its record lies in bad sectors too


def record_size(image):
    with open(image, "rb") as f:
        boot = f.read(512)
    per_record = struct.unpack_from("<b", boot, 0x40)[0]
    return 1 << -per_record if per_record < 0 else per_record * ns.cluster_size(image)


def record_on_volume(image, n):
    """The byte offset of MFT record n, through $MFT's runs as The Sleuth Kit reads them."""
    C, R = ns.cluster_size(image), record_size(image)
    at = n * R
    for start, length in layouts.runs_of(image, 0):
        if at < length * C:
            return start * C + at
        at -= length * C
    raise AssertionError(f"MFT record {n} lies beyond $MFT's runs")


class FaultyMount:
    """faultfs serving IMAGE at MOUNT_POINT/image with the given bad ranges; unmounted on close
    even when a case failed."""

    def __init__(self, faultfs, image, mount_point, ranges):
        self.mount_point = mount_point
        argv = [faultfs, image, mount_point, *(f"{a}:{n}" for a, n in ranges)]
        self.proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 20
        while not os.path.ismount(mount_point):
            if self.proc.poll() is not None:
                raise ns.Unavailable(f"faultfs could not mount: {self.proc.stderr.read().decode(errors='replace')}")
            if time.monotonic() > deadline:
                self.close()
                raise AssertionError("faultfs did not mount in time")
            time.sleep(0.02)
        self.image = os.path.join(mount_point, "image")

    def close(self):
        if self.proc is None:
            return
        subprocess.run(["umount", self.mount_point], capture_output=True)
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stderr.close()
        self.proc = None


class ReadErrors(unittest.TestCase):
    longMessage = False

    @classmethod
    def setUpClass(cls):
        ns.skip_without_fuse()
        cls.tmp = ns.scratch_dir(cls, "dorvale-read-errors-")
        cls.image = os.path.join(cls.tmp, "volume.ntfs")
        ns.make_volume(cls.image, 16 << 20)
        try:
            ns.require_tools("istat")
        except ns.Unavailable as e:
            raise unittest.SkipTest(str(e))
        mnt = os.path.join(cls.tmp, "fill")
        os.mkdir(mnt)
        with ns.Mount(cls.image, mnt):
            for d in range(4):
                os.mkdir(os.path.join(mnt, f"dir{d}"))
                for i in range(40):
                    with open(os.path.join(mnt, f"dir{d}", f"file{i}.txt"), "w") as f:
                        f.write("x" * (i * 37))
            victim = os.stat(os.path.join(mnt, *VICTIM.split("\\"))).st_ino
        cls.victim = victim
        R = record_size(cls.image)
        first, count = UNUSED_RECORDS
        cls.bad = [(record_on_volume(cls.image, first), count * R), (record_on_volume(cls.image, victim), R)]
        cls.lost = count + 1
        cls.faulty_mnt = os.path.join(cls.tmp, "faulty")
        os.mkdir(cls.faulty_mnt)
        cls.faulty = FaultyMount(ns.ARGS[0], cls.image, cls.faulty_mnt, cls.bad)
        cls.addClassCleanup(cls.faulty.close)

    def test_the_bad_sectors_really_fail(self):
        with open(self.faulty.image, "rb", buffering=0) as f:
            with self.assertRaises(OSError):
                os.pread(f.fileno(), 512, self.bad[0][0])

    def test_a_partial_table_warns_and_exits_3(self):
        _, clean = ns.scan_table(self.image)
        victim = "C:\\" + VICTIM
        self.assertIn(victim, clean)
        for options in ([], ["--record-query"]):
            p = ns.cli("scan", self.faulty.image, "--format=csv", "--no-progress", *options)
            stderr = p.stderr.decode(errors="replace")
            self.assertEqual(p.returncode, 3, f"{options}: exit {p.returncode}: {stderr}")
            self.assertEqual(stderr, f"dorvale-cli: warning: {self.lost} MFT records could not be read\n", options)
            # Only the records in the bad sectors are lost, not the rest of their chunk.
            _, table = ns.parse_csv(p.stdout)
            self.assertEqual(sorted(table), sorted(set(clean) - {victim}), options)
            for path, row in table.items():
                if row.kind == "file":
                    self.assertEqual(row, clean[path], f"{options}: {path}")

    def test_a_dump_with_unreadable_records_fails(self):
        out = os.path.join(self.tmp, "faulty.MFT")
        p = ns.cli("dump-mft", self.faulty.image, out)
        self.assertEqual(p.returncode, 1, p.stderr)
        self.assertIn(b"Could not read", p.stderr)
        self.assertFalse(os.path.exists(out))

    def test_a_dump_with_bad_sectors_loses_only_their_records(self):
        dump = os.path.join(self.tmp, "clean.MFT")
        ns.cli_ok("dump-mft", self.image, dump)
        _, clean = ns.scan_table(dump)
        victim = "C:\\" + VICTIM
        self.assertIn(victim, clean)
        R = record_size(self.image)
        bad = self.victim * R + 100
        mount_point = os.path.join(self.tmp, "faulty-dump")
        os.makedirs(mount_point, exist_ok=True)
        faulty = FaultyMount(ns.ARGS[0], dump, mount_point, [(bad, R - 100)])
        self.addCleanup(faulty.close)
        p = ns.cli("scan", faulty.image, "--format=csv", "--no-progress")
        stderr = p.stderr.decode(errors="replace")
        self.assertEqual(p.returncode, 3, f"exit {p.returncode}: {stderr}")
        self.assertEqual(stderr, f"dorvale-cli: warning: 1 MFT record could not be read: "
                                 f"Input/output error at byte {bad}\n")
        _, table = ns.parse_csv(p.stdout)
        self.assertEqual(sorted(table), sorted(set(clean) - {victim}))
        for path, row in table.items():
            if row.kind == "file":
                self.assertEqual(row, clean[path], path)


if __name__ == "__main__":
    sys.exit(ns.main())
