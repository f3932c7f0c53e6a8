#!/usr/bin/env python3
"""dorvale-cli diff: an ncdu export of a folder against the folder changed since (a 50 MB file
added, a folder removed, a file grown by 10 MB) lists exactly those changes and the folders
above them; two different folders compared by path with a note; the exit statuses; and two
MFT scans of an ntfs-3g volume changed in between, with moves and a renamed folder found by
the file references, totals equal to the difference of The Sleuth Kit's sizes and
allocations, and names compared by the newer source's rule (the volume's MFT against a walk
of it through ntfs-3g).

usage: diff_cli_test.py DORVALE_CLI
"""
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "integration"))
import ntfs_support as ns  # noqa: E402

HEADER = ["path", "change", "size_before", "size_after", "size_delta", "allocated_delta", "files_delta"]
MB = 1024 * 1024


def write(path, size):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(os.urandom(size))


def diff_rows(*args):
    out = ns.cli_ok("diff", *args, "--format=csv", "--no-progress").decode("utf-8", errors="surrogateescape")
    reader = csv.reader(io.StringIO(out))
    if next(reader) != HEADER:
        raise AssertionError(f"header: {out.splitlines()[0]!r}")
    return [dict(zip(HEADER, row)) for row in reader]


def blocks(path):
    return os.lstat(path).st_blocks * 512


def tsk_totals(image):
    """Every file name's unnamed stream size as fls lists the volume, and each file record's
    allocation once, as istat lists its runs."""
    entries = ns.tsk_listing(image)
    ns.fill_from_tsk(entries, image, lambda e: not e.is_dir)
    size = sum(e.size for e in entries.values() if not e.is_dir)
    allocated = {e.inode: e.allocated or 0 for e in entries.values() if not e.is_dir}
    return size, sum(allocated.values())


class ExportAgainstFolder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = ns.scratch_dir(cls, "dorvale-diff-")
        cls.root = os.path.join(cls.tmp, "tree")
        write(os.path.join(cls.root, "music", "album", "track.flac"), 3 * MB)
        write(os.path.join(cls.root, "music", "single.mp3"), 400000)
        write(os.path.join(cls.root, "old-builds", "b1.o"), 200000)
        write(os.path.join(cls.root, "old-builds", "deep", "b2.o"), 100000)
        write(os.path.join(cls.root, "db", "store.db"), 2 * MB)
        write(os.path.join(cls.root, "notes.txt"), 5000)
        cls.export = os.path.join(cls.tmp, "old.json")
        with open(cls.export, "wb") as out:
            out.write(ns.cli_ok("scan", cls.root, "--format=ncdu", "--no-progress"))
        cls.removed_blocks = blocks(os.path.join(cls.root, "old-builds", "b1.o")) + \
            blocks(os.path.join(cls.root, "old-builds", "deep", "b2.o"))
        cls.store_blocks = blocks(os.path.join(cls.root, "db", "store.db"))
        write(os.path.join(cls.root, "music", "album", "video.mkv"), 50 * MB)
        shutil.rmtree(os.path.join(cls.root, "old-builds"))
        with open(os.path.join(cls.root, "db", "store.db"), "ab") as f:
            f.write(os.urandom(10 * MB))
        os.sync()
        cls.rows = diff_rows(cls.export, cls.root)

    def test_exactly_the_changes_and_the_folders_above_them(self):
        r = self.root
        removed = -300000
        expected = {
            f"{r}/music/album/video.mkv": ("added", 0, 50 * MB, 1),
            f"{r}/music/album": ("grown", 3 * MB, 53 * MB, 1),
            f"{r}/music": ("grown", 3 * MB + 400000, 53 * MB + 400000, 1),
            f"{r}/db/store.db": ("grown", 2 * MB, 12 * MB, 0),
            f"{r}/db": ("grown", 2 * MB, 12 * MB, 0),
            f"{r}/old-builds": ("removed", 300000, 0, -2),
            f"{r}/old-builds/b1.o": ("removed", 200000, 0, -1),
            f"{r}/old-builds/deep": ("removed", 100000, 0, -1),
            f"{r}/old-builds/deep/b2.o": ("removed", 100000, 0, -1),
            r: ("grown", 5 * MB + 700000 + 5000, 65 * MB + 400000 + 5000, -1),
        }
        got = {row["path"]: (row["change"], int(row["size_before"]), int(row["size_after"]),
                             int(row["files_delta"])) for row in self.rows}
        self.assertEqual(got, expected)
        for row in self.rows:
            self.assertEqual(int(row["size_delta"]), int(row["size_after"]) - int(row["size_before"]), row)
        self.assertEqual(int(self.rows[0]["size_delta"]), 60 * MB - 300000, "the root changed most")
        deltas = [abs(int(row["size_delta"])) for row in self.rows]
        self.assertEqual(deltas, sorted(deltas, reverse=True))
        self.assertEqual(removed, sum(int(row["size_delta"]) for row in self.rows if row["path"] == f"{r}/old-builds"))

    def test_allocation_deltas_follow_the_blocks(self):
        by_path = {row["path"]: int(row["allocated_delta"]) for row in self.rows}
        video = blocks(os.path.join(self.root, "music", "album", "video.mkv"))
        store = blocks(os.path.join(self.root, "db", "store.db"))
        self.assertEqual(by_path[f"{self.root}/music/album/video.mkv"], video)
        self.assertEqual(by_path[f"{self.root}/db/store.db"], store - self.store_blocks)
        self.assertEqual(by_path[f"{self.root}/old-builds"], -self.removed_blocks)
        self.assertEqual(by_path[self.root], video + store - self.store_blocks - self.removed_blocks)

    def test_summary_shows_totals_and_the_largest_changes(self):
        out = ns.cli_ok("diff", self.export, self.root, "--top=3", "--no-progress").decode()
        self.assertIn(f"Size:      +{60 * MB - 300000:,} bytes", out)
        self.assertIn("Files:     -1\n", out)
        self.assertIn("Folders:   -2\n", out)
        self.assertIn("Changes:   1 added, 4 removed, 4 grown, 0 shrunk, 0 moved\n", out)
        largest = out.split("Largest changes:\n", 1)[1].splitlines()
        self.assertEqual(len(largest), 3)
        self.assertTrue(largest[0].endswith(" " + self.root), largest[0])
        self.assertTrue(largest[1].endswith(f" {self.root}/music"), largest[1])

    def test_ncdu_holds_the_new_trees_changed_entries(self):
        doc = json.loads(ns.cli_ok("diff", self.export, self.root, "--format=ncdu", "--no-progress"))
        names = set()

        def walk(node, path):
            info = node[0] if isinstance(node, list) else node
            here = info["name"] if path is None else f"{path}/{info['name']}"
            names.add(here)
            if isinstance(node, list):
                for child in node[1:]:
                    walk(child, here)

        walk(doc[3], None)
        r = self.root
        self.assertEqual(names, {r, f"{r}/music", f"{r}/music/album", f"{r}/music/album/video.mkv",
                                 f"{r}/db", f"{r}/db/store.db"})


class CommandLine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = ns.scratch_dir(cls, "dorvale-diff-cli-")
        cls.one = os.path.join(cls.tmp, "one")
        cls.two = os.path.join(cls.tmp, "two")
        write(os.path.join(cls.one, "same", "f"), 10000)
        write(os.path.join(cls.two, "same", "f"), 30000)
        write(os.path.join(cls.two, "extra"), 4096)

    def test_different_folders_are_compared_by_path_with_a_note(self):
        p = ns.cli("diff", self.one, self.two, "--format=csv", "--no-progress")
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn(b"different volumes or folders, or read differently; compared by path", p.stderr)
        rows = list(csv.reader(io.StringIO(p.stdout.decode())))[1:]
        self.assertIn([f"{self.two}/same/f", "grown", "10000", "30000", "20000"], [row[:5] for row in rows])
        self.assertIn([f"{self.two}/extra", "added"], [row[:2] for row in rows])

    def test_exit_statuses(self):
        cases = [
            (["diff", self.one], 2),
            (["diff", self.one, self.two, "--format=xml"], 2),
            (["diff", self.one, self.two, "--top=0"], 2),
            (["diff", self.one, self.two, "--find=x"], 2),
            (["diff", self.one, os.path.join(self.tmp, "missing"), "--no-progress"], 1),
            (["diff", os.path.join(self.tmp, "missing"), self.two, "--no-progress"], 1),
            (["diff", self.one, self.one, "--no-progress"], 0),
        ]
        for argv, status in cases:
            with self.subTest(argv=argv):
                p = ns.cli(*argv)
                self.assertEqual(p.returncode, status, p.stderr)
        p = ns.cli("diff", self.one, self.one, "--format=csv", "--no-progress")
        self.assertEqual(p.stdout.decode(), ",".join(HEADER) + "\n")

    def test_a_damaged_side_fails_with_nothing_written(self):
        export = os.path.join(self.tmp, "cut.json")
        whole = ns.cli_ok("scan", self.one, "--format=ncdu", "--no-progress")
        with open(export, "wb") as f:
            f.write(whole[:len(whole) // 2])
        for argv in ([export, self.two], [self.two, export]):
            with self.subTest(argv=argv):
                p = ns.cli("diff", *argv, "--format=csv", "--no-progress")
                self.assertEqual(p.returncode, 1, p.stderr)
                self.assertEqual(p.stdout, b"")
                self.assertIn(export.encode(), p.stderr)

    def test_help_names_the_command(self):
        self.assertIn(b"dorvale-cli diff OLD NEW", ns.cli_ok("--help"))
        self.assertIn(b"--walk and --mft choose how both OLD and NEW are read", ns.cli_ok("--help"))

    def test_walk_and_mft_apply_to_both_sides(self):
        snapshot = os.path.join(self.tmp, "one.dvsnap")
        ns.cli_ok("scan", self.one, "--save=" + snapshot, "--no-progress")
        cases = [
            ([self.one, snapshot, "--walk"], f"Cannot walk {snapshot}"),
            ([snapshot, self.one, "--walk"], f"Cannot walk {snapshot}"),
            ([snapshot, self.one, "--mft"], f"Could not open volume {self.one}"),
        ]
        for argv, message in cases:
            with self.subTest(argv=argv):
                p = ns.cli("diff", *argv, "--no-progress")
                self.assertEqual((p.returncode, p.stdout), (1, b""), p.stderr)
                self.assertIn(message.encode(), p.stderr)


class SnapshotAgainstFolder(unittest.TestCase):
    """A snapshot keeps the walk's identities, so a folder renamed since is one move."""

    def test_a_renamed_folder_and_a_moved_file_are_moves(self):
        tmp = ns.scratch_dir(type(self), "dorvale-diff-snapshot-")
        root = os.path.join(tmp, "tree")
        write(os.path.join(root, "photos", "2025", "a.jpg"), 70000)
        write(os.path.join(root, "inbox", "letter.pdf"), 30000)
        os.makedirs(os.path.join(root, "archive"))
        snapshot = os.path.join(tmp, "before.snapshot")
        ns.cli_ok("scan", root, "--save=" + snapshot, "--no-progress")
        os.rename(os.path.join(root, "photos", "2025"), os.path.join(root, "photos", "summer"))
        os.rename(os.path.join(root, "inbox", "letter.pdf"), os.path.join(root, "archive", "letter.pdf"))
        changes = {row["path"]: row["change"] for row in diff_rows(snapshot, root)}
        self.assertEqual(changes, {f"{root}/photos/summer": "moved", f"{root}/archive/letter.pdf": "moved",
                                   f"{root}/inbox": "shrunk", f"{root}/archive": "grown"})
        with open(snapshot, "r+b") as f:
            f.truncate(os.path.getsize(snapshot) // 2)
        p = ns.cli("diff", snapshot, root, "--format=csv", "--no-progress")
        self.assertEqual((p.returncode, p.stdout), (1, b""), p.stderr)


class NtfsVolumeChanged(unittest.TestCase):
    """Two MFT scans of one ntfs-3g volume: the image before the changes, kept as a copy,
    against the image after them."""

    @classmethod
    def setUpClass(cls):
        try:
            ns.require_fuse()
            ns.require_tools("fls", "istat")
        except ns.Unavailable as e:
            raise unittest.SkipTest(str(e))
        cls.tmp = ns.scratch_dir(cls, "dorvale-diff-ntfs-")
        cls.old = os.path.join(cls.tmp, "old.img")
        cls.new = os.path.join(cls.tmp, "new.img")
        mnt = os.path.join(cls.tmp, "mnt")
        os.mkdir(mnt)
        ns.make_volume(cls.new, 64 * MB)
        with ns.Mount(cls.new, mnt):
            write(os.path.join(mnt, "Projects", "alpha", "main.c"), 30000)
            write(os.path.join(mnt, "Projects", "alpha", "data.bin"), 2 * MB)
            write(os.path.join(mnt, "Inbox", "letter.doc"), 70000)
            write(os.path.join(mnt, "Temp", "scratch.tmp"), 500000)
            write(os.path.join(mnt, "log.txt"), 20000)
            write(os.path.join(mnt, "Notes.TXT"), 6000)
            os.makedirs(os.path.join(mnt, "Archive"))
        shutil.copyfile(cls.new, cls.old)
        with ns.Mount(cls.new, mnt):
            write(os.path.join(mnt, "Projects", "alpha", "new.h"), 9000)
            os.remove(os.path.join(mnt, "Temp", "scratch.tmp"))
            with open(os.path.join(mnt, "log.txt"), "ab") as f:
                f.write(os.urandom(300000))
            os.rename(os.path.join(mnt, "Inbox", "letter.doc"), os.path.join(mnt, "Archive", "letter.doc"))
            os.rename(os.path.join(mnt, "Projects", "alpha"), os.path.join(mnt, "Projects", "beta"))
            os.rename(os.path.join(mnt, "Notes.TXT"), os.path.join(mnt, "NOTES.txt"))
        cls.mnt = mnt
        cls.rows = diff_rows(cls.old, cls.new)

    def change_of(self, rel):
        for row in self.rows:
            if row["path"] == "C:\\" + rel.replace("/", "\\"):
                return row["change"]
        return "unchanged"

    def test_each_change_found(self):
        cases = {
            "Projects/beta/new.h": "added",
            "Temp/scratch.tmp": "removed",
            "log.txt": "grown",
            "Archive/letter.doc": "moved",
            "Projects/beta": "moved",
            "Projects/beta/data.bin": "unchanged",
            "Inbox": "shrunk",
            "Archive": "grown",
            "NOTES.txt": "unchanged",
        }
        for rel, change in cases.items():
            with self.subTest(rel=rel):
                self.assertEqual(self.change_of(rel), change)

    def test_another_volume_is_compared_by_path_with_a_note(self):
        other = os.path.join(self.tmp, "other.img")
        ns.make_volume(other, 32 * MB)
        # mkntfs seeds its serial numbers with the clock: two volumes made in one second match.
        ns.run(["ntfslabel", "--new-serial=1234567890abcdef", other], check=True)
        p = ns.cli("diff", self.new, other, "--format=csv", "--no-progress")
        self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn(b"different volumes or folders", p.stderr)
        changes = {row[0]: row[1] for row in csv.reader(io.StringIO(p.stdout.decode()))}
        self.assertEqual(changes.get("C:\\Projects\\beta"), "removed")
        self.assertNotIn("C:\\$UpCase", changes, "system files pair by path")

    def test_walk_and_mft_choose_how_both_mounted_volumes_are_read(self):
        """Walked, the two mounts are two folders compared by path; read by their MFTs, they
        are one volume (the copy kept its serial number), so the renamed folder is a move."""
        old_mnt = os.path.join(self.tmp, "old-mnt")
        os.makedirs(old_mnt, exist_ok=True)
        with ns.Mount(self.old, old_mnt, read_only=True), ns.Mount(self.new, self.mnt, read_only=True):
            walked = ns.cli("diff", old_mnt, self.mnt, "--walk", "--format=csv", "--no-progress")
            read = ns.cli("diff", old_mnt, self.mnt, "--mft", "--format=csv", "--no-progress")
        for p in (walked, read):
            self.assertEqual(p.returncode, 0, p.stderr)
        self.assertIn(b"different volumes or folders", walked.stderr)
        self.assertNotIn(b"different volumes or folders", read.stderr)
        walked_changes = {row[0]: row[1] for row in csv.reader(io.StringIO(walked.stdout.decode()))}
        read_changes = {row[0]: row[1] for row in csv.reader(io.StringIO(read.stdout.decode()))}
        self.assertEqual(walked_changes.get(f"{self.mnt}/Projects/beta"), "added")
        self.assertEqual(walked_changes.get(f"{old_mnt}/Projects/alpha"), "removed")
        self.assertEqual(read_changes.get(f"{self.mnt}/Projects/beta"), "moved")

    def walk_export(self, image, name):
        """The image's tree walked through ntfs-3g (case-sensitive names), kept as an export."""
        export = os.path.join(self.tmp, name)
        with ns.Mount(image, self.mnt, read_only=True), open(export, "wb") as out:
            out.write(ns.cli_ok("scan", self.mnt, "--walk", "--format=ncdu", "--no-progress"))
        return export

    def test_names_compare_by_the_newer_sources_case_rule(self):
        changes = {row["path"]: row["change"] for row in diff_rows(self.walk_export(self.old, "old.json"), self.new)}
        self.assertNotIn("C:\\NOTES.txt", changes)
        self.assertNotIn(f"{self.mnt}/Notes.TXT", changes)
        self.assertEqual(changes.get("C:\\log.txt"), "grown")
        changes = {row["path"]: row["change"] for row in diff_rows(self.old, self.walk_export(self.new, "new.json"))}
        self.assertEqual(changes.get("C:\\Notes.TXT"), "removed")
        self.assertEqual(changes.get(f"{self.mnt}/NOTES.txt"), "added")

    def test_an_incomplete_scan_gives_status_3_with_the_diff(self):
        dump = os.path.join(self.tmp, "damaged.dump")
        ns.cli_ok("dump-mft", self.old, dump)
        with open(dump, "r+b") as f:
            data = bytearray(f.read())
            R = 1024
            victim = next(n for n in range(24, len(data) // R)
                          if data[n * R:n * R + 4] == b"FILE" and data[n * R + 0x16] & 1)
            data[victim * R + 0x2C:victim * R + 0x30] = (victim + 1000).to_bytes(4, "little")
            f.seek(0)
            f.write(data)
        p = ns.cli("diff", dump, self.new, "--format=csv", "--no-progress")
        self.assertEqual(p.returncode, 3, p.stderr)
        self.assertIn(b"warning:", p.stderr)
        self.assertTrue(p.stdout.startswith(",".join(HEADER).encode() + b"\n"))

    def test_totals_are_the_difference_of_the_sleuth_kits_sizes_and_allocations(self):
        out = ns.cli_ok("diff", self.old, self.new, "--no-progress").decode()
        (old_size, old_allocated), (new_size, new_allocated) = tsk_totals(self.old), tsk_totals(self.new)
        for label, delta in (("Size:      ", new_size - old_size), ("Allocated: ", new_allocated - old_allocated)):
            self.assertIn(f"{label}{'+' if delta >= 0 else '-'}{abs(delta):,} bytes", out)
        root = [row for row in self.rows if row["path"] == "C:\\"]
        self.assertEqual(int(root[0]["size_delta"]), new_size - old_size)


if __name__ == "__main__":
    sys.exit(ns.main())
