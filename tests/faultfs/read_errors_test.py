"""dorvale-cli on a real NTFS volume whose MFT has bad sectors: the image is served through
faultfs, which fails reads in chosen byte ranges with EIO from the kernel.

usage: read_errors_test.py DORVALE_CLI FAULTFS
Exit 77 (skipped) without root, /dev/fuse, mkntfs or ntfs-3g.
"""
import os
import struct
import subprocess
import sys
import time
import unittest

import ntfs_support as ns

BAD_RECORDS = (17, 2)  # first record, count: formatted but unused, inside the first chunk


def mft_geometry(image):
    """(byte offset of the MFT, record size) from the boot sector."""
    with open(image, "rb") as f:
        boot = f.read(512)
    sector = struct.unpack_from("<H", boot, 0x0B)[0]
    code = boot[0x0D]
    cluster = sector * (code if code <= 0x80 else 1 << (256 - code))
    mft_lcn = struct.unpack_from("<Q", boot, 0x30)[0]
    per_record = struct.unpack_from("<b", boot, 0x40)[0]
    record = 1 << -per_record if per_record < 0 else per_record * cluster
    return mft_lcn * cluster, record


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
        try:
            ns.require_fuse()
        except ns.Unavailable as e:
            raise unittest.SkipTest(str(e))
        cls.tmp = ns.scratch_dir(cls, "dorvale-read-errors-")
        cls.image = os.path.join(cls.tmp, "volume.ntfs")
        ns.make_volume(cls.image, 16 << 20)
        mnt = os.path.join(cls.tmp, "fill")
        os.mkdir(mnt)
        with ns.Mount(cls.image, mnt):
            for d in range(4):
                os.mkdir(os.path.join(mnt, f"dir{d}"))
                for i in range(40):
                    with open(os.path.join(mnt, f"dir{d}", f"file{i}.txt"), "w") as f:
                        f.write("x" * (i * 37))
        mft, record = mft_geometry(cls.image)
        first, count = BAD_RECORDS
        cls.bad = (mft + first * record, count * record)
        cls.faulty_mnt = os.path.join(cls.tmp, "faulty")
        os.mkdir(cls.faulty_mnt)
        cls.faulty = FaultyMount(ns.ARGS[0], cls.image, cls.faulty_mnt, [cls.bad])
        cls.addClassCleanup(cls.faulty.close)

    def test_the_bad_sectors_really_fail(self):
        with open(self.faulty.image, "rb", buffering=0) as f:
            with self.assertRaises(OSError):
                os.pread(f.fileno(), 512, self.bad[0])

    def test_a_partial_table_warns_and_exits_3(self):
        clean = ns.cli_ok("scan", self.image, "--format=csv", "--no-progress")
        for options in ([], ["--record-query"]):
            p = ns.cli("scan", self.faulty.image, "--format=csv", "--no-progress", *options)
            stderr = p.stderr.decode(errors="replace")
            self.assertEqual(p.returncode, 3, f"{options}: exit {p.returncode}: {stderr}")
            self.assertEqual(stderr, f"dorvale-cli: warning: {BAD_RECORDS[1]} MFT records could not be read\n",
                             options)
            # Only the unused records in the bad sectors are lost, not the rest of their chunk.
            self.assertEqual(p.stdout.decode(), clean.decode().replace(self.image, self.faulty.image), options)

    def test_a_dump_with_unreadable_records_fails(self):
        out = os.path.join(self.tmp, "faulty.MFT")
        p = ns.cli("dump-mft", self.faulty.image, out)
        self.assertEqual(p.returncode, 1, p.stderr)
        self.assertIn(b"Could not read", p.stderr)
        self.assertFalse(os.path.exists(out))


if __name__ == "__main__":
    sys.exit(ns.main())
