"""dorvale-cli scan --size-on-disk on a real sparse file: a 5 GiB file with nothing allocated
tops the summary by size and ranks last by size on disk, in the summary and in --find.

usage: test_size_on_disk.py DORVALE_CLI
"""
import os
import subprocess
import sys
import tempfile
import unittest

CLI = None


def table(out, heading):
    """The paths of the summary's table whose heading starts with `heading`, in order."""
    lines = out.splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith(heading))
    paths = []
    for line in lines[start + 1:]:
        if not line.strip():
            break
        paths.append(line.split()[-1])
    return paths


class SizeOnDiskTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.root = os.path.realpath(cls.tmp.name)
        os.makedirs(os.path.join(cls.root, "images"))
        cls.sparse = os.path.join(cls.root, "images", "disk.img")
        subprocess.run(["truncate", "-s", "5G", cls.sparse], check=True)
        os.makedirs(os.path.join(cls.root, "docs"))
        cls.real = os.path.join(cls.root, "docs", "data.bin")
        with open(cls.real, "wb") as f:
            f.write(os.urandom(3 * 1024 * 1024))
            f.flush()
            os.fsync(f.fileno())

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        if os.stat(self.sparse).st_blocks != 0 or os.stat(self.real).st_blocks == 0:
            self.skipTest("this file system does not keep sparse files sparse")

    def scan(self, *options):
        return subprocess.run([CLI, "scan", self.root, "--no-progress", *options], check=True,
                              capture_output=True, text=True).stdout

    def test_the_summary_ranks_by_allocation(self):
        images, docs = os.path.dirname(self.sparse), os.path.dirname(self.real)
        by_size = self.scan()
        self.assertEqual(table(by_size, "Largest files:"), [self.sparse, self.real])
        self.assertEqual(table(by_size, "Largest folders:"), [images, docs])
        on_disk = self.scan("--size-on-disk")
        self.assertEqual(table(on_disk, "Largest files (size on disk):"), [self.real, self.sparse])
        self.assertEqual(table(on_disk, "Largest folders (size on disk):"), [docs, images])

    def test_find_lists_by_allocation(self):
        rows = self.scan("--find=*", "--format=csv", "--size-on-disk").splitlines()[1:]
        self.assertEqual([r.split(",")[0] for r in rows], [self.real, self.sparse])
        rows = self.scan("--find=*", "--format=csv").splitlines()[1:]
        self.assertEqual([r.split(",")[0] for r in rows], [self.sparse, self.real])


if __name__ == "__main__":
    CLI = sys.argv.pop(1)
    result = unittest.main(exit=False, verbosity=2).result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(77 if result.skipped and result.testsRun == len(result.skipped) else 0)
