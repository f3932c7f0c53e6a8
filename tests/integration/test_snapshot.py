"""Snapshots through dorvale-cli: `scan TARGET --save=FILE`, then `scan FILE`, gives the very
same CSV and ncdu output for a walked tree and for NTFS volumes; a snapshot cut short, damaged
or of a newer format is refused with one line and no output; a snapshot of a Windows volume is
of the same source as the volume, so a diff against it pairs files by their references.

usage: test_snapshot.py DORVALE_CLI [FIXTURES_DIR]
"""
import os
import shutil
import subprocess
import unittest

import ntfs_support as ns


def without_timestamp(ncdu):
    """The export's header line carries the time it was written."""
    return ncdu.split(b"\n", 1)[1]


class Snapshots(unittest.TestCase):
    longMessage = False

    @classmethod
    def setUpClass(cls):
        cls.tmp = ns.scratch_dir(cls, "dorvale-snapshot-")
        cls.tree = os.path.join(cls.tmp, "tree")
        os.makedirs(os.path.join(cls.tree, "docs", "deep", "deeper"))
        os.makedirs(os.path.join(cls.tree, "empty"))
        with open(os.path.join(cls.tree, "docs", "report.txt"), "wb") as f:
            f.write(b"x" * 70000)
        with open(os.path.join(cls.tree, "docs", "deep", "deeper", "tiny"), "wb") as f:
            f.write(b"1")
        with open(os.path.join(cls.tree, "sparse.img"), "wb") as f:
            f.truncate(50 * 1024 * 1024)
        os.link(os.path.join(cls.tree, "docs", "report.txt"), os.path.join(cls.tree, "report-link.txt"))
        os.symlink("docs", os.path.join(cls.tree, "to-docs"))
        with open(os.path.join(os.fsencode(cls.tree), b"caf\xe9-latin1"), "wb") as f:
            f.write(b"12345")
        with open(os.path.join(cls.tree, "日本語.txt"), "wb") as f:
            f.write(b"abc")

    def snapshot_path(self, name):
        return os.path.join(self.tmp, name + ".dvsnap")

    def assertSameThroughSnapshot(self, target, *options):
        kept = self.snapshot_path(os.path.basename(target))
        for fmt in ("csv", "ncdu"):
            with self.subTest(target=target, format=fmt):
                direct = ns.cli_ok("scan", target, f"--format={fmt}", "--no-progress", f"--save={kept}", *options)
                again = ns.cli_ok("scan", kept, f"--format={fmt}", "--no-progress")
                if fmt == "ncdu":
                    direct, again = without_timestamp(direct), without_timestamp(again)
                self.assertEqual(again, direct)
        return kept

    def assertRefused(self, snapshot, mention):
        p = ns.cli("scan", snapshot, "--format=csv", "--no-progress")
        err = p.stderr.decode(errors="replace")
        self.assertEqual(p.returncode, 1, err)
        self.assertEqual(p.stdout, b"", "a refused snapshot printed output")
        self.assertEqual(len(err.splitlines()), 1, err)
        self.assertIn(mention, err)

    def test_a_walked_tree_reads_back_the_same(self):
        kept = self.assertSameThroughSnapshot(self.tree, "--walk")
        self.assertLessEqual(os.stat(kept).st_mode & 0o777, 0o600)

    def test_ntfs_volumes_read_back_the_same(self):
        fixtures = ns.ARGS[0] if ns.ARGS else ""
        volumes = []
        if shutil.which("mkntfs"):
            image = os.path.join(self.tmp, "made.ntfs")
            ns.make_volume(image, 16 * 1024 * 1024)
            volumes.append(image)
        xz = os.path.join(fixtures, "win10-4k.ntfs.xz")
        if os.path.isfile(xz) and shutil.which("xz"):
            image = os.path.join(self.tmp, "win10-4k.ntfs")
            with open(image, "wb") as out:
                subprocess.run(["xz", "-dc", xz], stdout=out, check=True)
            volumes.append(image)
        if not volumes:
            self.skipTest("neither mkntfs nor the NTFS fixtures are there")
        for image in volumes:
            self.assertSameThroughSnapshot(image)

    def test_saving_replaces_an_older_snapshot_whole(self):
        kept = self.snapshot_path("replaced")
        with open(kept, "wb") as f:
            f.write(b"an older file" * 1000)
        ns.cli_ok("scan", self.tree, "--walk", "--no-progress", f"--save={kept}")
        self.assertEqual(ns.cli_ok("scan", kept, "--format=csv", "--no-progress"),
                         ns.cli_ok("scan", self.tree, "--walk", "--format=csv", "--no-progress"))
        self.assertEqual(sorted(n for n in os.listdir(self.tmp) if "replaced" in n), ["replaced.dvsnap"])

    def test_cut_damaged_and_newer_snapshots_are_refused(self):
        kept = self.snapshot_path("good")
        ns.cli_ok("scan", self.tree, "--walk", "--no-progress", f"--save={kept}")
        with open(kept, "rb") as f:
            good = f.read()
        cases = {
            "cut": good[:len(good) - 9],
            "head-only": good[:16],
            "damaged": good[:len(good) // 2] + bytes([good[len(good) // 2] ^ 0x40]) + good[len(good) // 2 + 1:],
        }
        for name, data in cases.items():
            with self.subTest(case=name):
                path = self.snapshot_path(name)
                with open(path, "wb") as f:
                    f.write(data)
                self.assertRefused(path, "damaged or cut short")
        newer = self.snapshot_path("newer")
        with open(newer, "wb") as f:
            f.write(good[:8] + (99).to_bytes(4, "little") + good[12:])
        self.assertRefused(newer, "newer Dorvale")

    def test_a_snapshot_that_cannot_be_written_fails_the_scan(self):
        p = ns.cli("scan", self.tree, "--walk", "--no-progress",
                   f"--save={os.path.join(self.tmp, 'no-such-folder', 'x.dvsnap')}")
        self.assertEqual(p.returncode, 1, p.stderr)
        self.assertEqual(p.stdout, b"")
        self.assertIn("no-such-folder", p.stderr.decode(errors="replace"))


class SnapshotAgainstItsVolume(unittest.TestCase):
    """The snapshot keeps the volume's serial number, so `diff SNAPSHOT VOLUME` compares one
    source: no note, and files renamed or moved since are moves, not removals and additions."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = ns.scratch_dir(cls, "dorvale-snapshot-volume-")
        cls.image = ns.unpack_fixture(ns.ARGS[0] if ns.ARGS else "", "win10-4k", cls.tmp)
        cls.snapshot = os.path.join(cls.tmp, "win10-4k.dvsnap")
        ns.cli_ok("scan", cls.image, f"--save={cls.snapshot}", "--no-progress")

    def diff(self, new):
        p = ns.cli("diff", self.snapshot, new, "--format=csv", "--no-progress")
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertNotIn(b"different volumes", p.stderr)
        lines = p.stdout.decode().splitlines()
        self.assertEqual(lines[0], "path,change,size_before,size_after,size_delta,allocated_delta,files_delta")
        return {line.split(",")[0]: line.split(",")[1] for line in lines[1:]}

    def test_the_volume_itself_is_the_same_source_without_changes(self):
        self.assertEqual(self.diff(self.image), {})

    def test_files_renamed_and_moved_on_the_volume_are_moves(self):
        ns.skip_without_fuse()
        changed = os.path.join(self.tmp, "changed.ntfs")
        subprocess.run(["cp", "--sparse=always", self.image, changed], check=True)
        mnt = os.path.join(self.tmp, "mnt")
        os.mkdir(mnt)
        with ns.Mount(changed, mnt):
            os.mkdir(os.path.join(mnt, "kept"))
            os.rename(os.path.join(mnt, "1.txt"), os.path.join(mnt, "kept", "1.txt"))
            os.rename(os.path.join(mnt, "2.txt"), os.path.join(mnt, "two.txt"))
        changes = self.diff(changed)
        for path, change in (("C:\\kept\\1.txt", "moved"), ("C:\\two.txt", "moved"), ("C:\\kept", "added")):
            with self.subTest(path=path):
                self.assertEqual(changes.get(path), change)
        self.assertNotIn("C:\\1.txt", changes)
        self.assertNotIn("C:\\2.txt", changes)


if __name__ == "__main__":
    raise SystemExit(ns.main())
