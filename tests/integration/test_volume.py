"""dorvale-cli on an NTFS volume made here with mkntfs and filled through ntfs-3g, checked
against The Sleuth Kit and the mounted tree; its dump, its raw MFT copy, the record query
and its mount point must all give the same table.

usage: test_volume.py DORVALE_CLI LAYOUT     (a name from layouts.LAYOUTS)
"""
import collections
import csv
import io
import json
import os
import shutil
import stat
import sys
import unittest

import layouts
import ntfs_support as ns

ROOT = "C:\\"


class Volume(unittest.TestCase):
    longMessage = False

    @classmethod
    def setUpClass(cls):
        cls.layout = layouts.LAYOUTS[ns.ARGS[0]]
        try:
            ns.require_fuse()
            ns.require_tools("fls", "istat", "icat")
        except ns.Unavailable as e:
            raise unittest.SkipTest(str(e))
        cls.tmp = ns.scratch_dir(cls, "dorvale-volume-")
        cls.image = os.path.join(cls.tmp, "volume.ntfs")
        cls.mount_point = os.path.join(cls.tmp, "mnt")
        os.mkdir(cls.mount_point)
        try:
            cls.layout.build(cls.image, cls.mount_point)
        except ns.Unavailable as e:
            raise unittest.SkipTest(str(e))
        cls.loop = ns.LoopDevice(cls.image)
        cls.addClassCleanup(cls.loop.close)
        source = cls.loop.device or cls.image
        cls.mount = ns.Mount(source, cls.mount_point, read_only=True, options=("show_sys_files",))
        cls.addClassCleanup(cls.mount.close)

        cls.order, cls.table = ns.scan_table(cls.image)
        cls.entries = ns.tsk_listing(cls.image)
        cls.facts = ns.fill_from_tsk(
            cls.entries, cls.image, lambda e: e.is_dir or e.size > 0 or any(e.streams.values()),
            cls.mount_point)
        ns.fill_unreadable_from_mount(cls.entries, cls.mount_point)
        cls.root_entry = ns.root_entry_from_tsk(cls.image)
        cls.tree = ns.walk_mount(cls.mount_point)
        for rel, st in cls.tree.items():  # The Sleuth Kit's unsigned arithmetic cannot show these
            if st.st_mtime_ns < 0:
                cls.entries[rel].mtime = ns.iso_utc(st.st_mtime_ns // 10**9)

    def assertSameTable(self, expected, actual, what):
        problems = ns.table_differences(expected, actual)
        self.assertFalse(problems, f"{what}:\n  " + "\n  ".join(problems))

    def path(self, rel):
        return ns.join(ROOT, "\\", rel)

    def test_volume_has_the_intended_shape(self):
        problems = self.layout.shape(self)
        self.assertFalse(problems, "the volume did not come out as the test needs:\n  " + "\n  ".join(problems))

    def test_table_matches_sleuthkit(self):
        expected = ns.expected_table(self.entries, self.root_entry, ROOT, "\\", self.table)
        self.assertSameTable(expected, self.table, "volume against fls and istat")
        problems = ns.link_problems(self.entries, self.table, ROOT, "\\")
        self.assertFalse(problems, "hard links:\n  " + "\n  ".join(problems))

    def test_table_matches_mounted_tree(self):
        problems = []
        for rel, st in sorted(self.tree.items()):
            row = self.table.get(self.path(rel))
            if row is None:
                problems.append(f"{rel!r} is mounted but not in the table")
                continue
            attrs = ns.letters(ns.windows_attributes(os.path.join(self.mount_point, rel)) & 0x827)
            if row.attributes.replace("D", "") != attrs:
                problems.append(f"{rel!r}: attributes {row.attributes!r}, the mount says {attrs!r}")
            if os.path.isdir(os.path.join(self.mount_point, rel)):
                continue
            if row.size != st.st_size:
                problems.append(f"{rel!r}: size {row.size}, the mount says {st.st_size}")
            if row.modified != ns.iso_utc(st.st_mtime_ns // 10**9):
                problems.append(f"{rel!r}: modified {row.modified}, the mount says {ns.iso_utc(st.st_mtime_ns // 10**9)}")
            facts = self.facts.get(st.st_ino)
            if facts and facts.unnamed_nonresident and not facts.named_nonresident:
                if row.allocated != st.st_blocks * 512:
                    problems.append(f"{rel!r}: allocated {row.allocated}, the mount says {st.st_blocks * 512}")
        for path in self.table:
            rel = path[len(ROOT):].replace("\\", "/")
            # ntfs-3g leaves $MFT out of its listing even with system files shown
            if rel and rel not in self.tree and not os.path.lexists(os.path.join(self.mount_point, rel)):
                problems.append(f"{path!r} is in the table but not mounted")
        self.assertFalse(problems, "\n  ".join(problems[:25]))

    def test_csv_fields_are_quoted_as_rfc_4180_says(self):
        raw = ns.cli_ok("scan", self.image, "--format=csv", "--no-progress").decode("utf-8", "surrogateescape")
        rows = list(csv.reader(io.StringIO(raw, newline="")))
        again = io.StringIO()
        csv.writer(again, lineterminator="\n").writerows(rows)
        self.assertEqual(raw, again.getvalue())
        weird = self.layout.quoted_name
        if weird:
            self.assertIn(f'\n"{ROOT}{weird.replace(chr(34), chr(34) * 2)}",file,', raw)

    def test_progress_on_a_terminal_stays_out_of_the_output(self):
        argv = [ns.CLI, "scan", self.image, "--format=csv"]
        stdout, status = ns.run_with_terminal_stderr(argv)
        self.assertEqual(status, 0)
        self.assertEqual(ns.parse_csv(stdout)[1], self.table)

    def test_table_is_in_tree_order(self):
        self.assertFalse(ns.tree_order_problems(self.order, self.table, ROOT, "\\"))

    def test_record_query_and_thread_counts_give_the_same_table(self):
        for options in (["--record-query"], ["--threads=1"], ["--threads=3"]):
            with self.subTest(options=options):
                self.assertSameTable(self.table, ns.scan_table(self.image, *options)[1],
                                     f"{' '.join(options)} against a plain read")

    def test_block_device_scans_like_the_image(self):
        if not self.loop.device:
            self.skipTest("no loop device")
        self.assertSameTable(self.table, ns.scan_table(self.loop.device)[1], "scan of the loop device")

    def test_mount_point_scan_names_the_root_by_the_mount_point(self):
        expected = ns.renamed_root(self.table, ROOT, self.mount_point, "\\", "/")
        link = os.path.join(self.tmp, "link to mnt")
        os.symlink(self.mount_point, link)
        parent, name = os.path.split(self.mount_point)
        spellings = [(self.mount_point, None), (self.mount_point + "/", None),
                     (os.path.join(parent, ".", name), None), (link, None), (name, parent)]
        for target, cwd in spellings:
            with self.subTest(target=target, cwd=cwd):
                p = ns.run([ns.CLI, "scan", target, "--format=csv", "--no-progress"], cwd=cwd)
                self.assertEqual(p.returncode, 0, p.stderr.decode(errors="replace"))
                self.assertSameTable(expected, ns.parse_csv(p.stdout)[1], f"scan of {target}")
        # ntfs-3g on the image file itself (the first mount uses a loop device where it can)
        with self.subTest("image file mounted"):
            other = os.path.join(self.tmp, "mnt 2 ü")  # mountinfo escapes the spaces
            os.mkdir(other)
            with ns.Mount(self.image, other, read_only=True):
                _, mounted = ns.scan_table(other)
            self.assertSameTable(ns.renamed_root(self.table, ROOT, other, "\\", "/"), mounted,
                                 "scan of a mounted image file")

    def test_dumps_scan_to_the_same_table(self):
        raw = ns.run(["icat", self.image, "0"]).stdout
        for source in (self.image, self.mount_point):
            with self.subTest(source=source):
                dump = os.path.join(self.tmp, f"dump-{len(os.listdir(self.tmp))}.MFT")
                ns.cli_ok("dump-mft", source, dump)
                with open(dump, "rb") as f:
                    data = f.read()
                self.assertEqual(len(data), len(raw) + 103)
                self.assertTrue(data[:len(raw)] == raw, "the dump's records differ from icat's copy of $MFT")
                self.assertEqual(data[len(raw):len(raw) + 7], b"VOLDATA")
                geometry = data[len(raw) + 7:]
                self.assertEqual(int.from_bytes(geometry[44:48], "little"), ns.cluster_size(self.image))
                self.assertEqual(int.from_bytes(geometry[56:64], "little"), len(raw))
                self.assertSameTable(self.table, ns.scan_table(dump)[1], f"dump of {source}")
                self.assertSameTable(self.table, ns.scan_table(dump, "--record-query")[1],
                                     f"dump of {source} with --record-query, which dumps ignore")

    def test_raw_mft_copy_scans_with_corrected_allocations(self):
        raw = os.path.join(self.tmp, "raw-copy.MFT")
        with open(raw, "wb") as f:
            f.write(ns.run(["icat", self.image, "0"]).stdout)
        if self.layout.sector == 4096:
            # A copy without its geometry is read as 1024-byte records: 4096-byte records
            # cannot be told apart and must fail clearly, not look like an empty volume.
            p = ns.run([ns.CLI, "scan", raw, "--format=csv", "--no-progress"])
            self.assertEqual(p.returncode, 1)
            self.assertIn(b"MFT root not found!", p.stderr)
            return
        self.assertSameTable(self.table, ns.scan_table(raw)[1], "raw MFT copy (cluster size assumed)")

    def test_ncdu_export(self):
        export = os.path.join(self.tmp, "export.json")
        with open(export, "wb") as f:
            f.write(ns.cli_ok("scan", self.image, "--format=ncdu", "--no-progress"))
        with open(export, encoding="utf-8", errors="surrogateescape") as f:
            ours = json.load(f)
        self.assertEqual(ours[:2], [1, 2])
        files = ncdu_files(ours[3])
        root = self.table[ROOT]
        self.assertEqual(sum(v[0] for v in files.values()), root.size)
        self.assertEqual(len(files), root.files)
        self.assertEqual(counted_once(files, 1), root.allocated)
        self.check_link_names(files)
        for tool, check in (("ncdu", self.check_ncdu_reads), ("gdu", self.check_gdu_reads)):
            with self.subTest(tool):
                if shutil.which(tool) is None:
                    self.skipTest(f"{tool} is missing")
                check(export, ours, files)

    def test_ncdu_export_of_the_mounted_tree_counts_each_inode_once(self):
        p = ns.run([ns.CLI, "scan", self.mount_point, "--walk", "--format=ncdu", "--no-progress"])
        self.assertEqual(p.returncode, 0, p.stderr.decode(errors="replace"))
        files = ncdu_files(json.loads(p.stdout.decode("utf-8", "surrogateescape"))[3])
        # Each inode once, as du counts, with the table's rule that less than 4096 allocated
        # bytes count none. (du itself misses $MFT: readdir hides a name whose inode is 0.)
        inodes, allocated, apparent = set(), 0, 0
        for path, (_, _, ino, nlink) in files.items():
            st = os.lstat(path)
            self.assertEqual((ino, nlink), (st.st_ino, st.st_nlink) if st.st_nlink > 1 else (None, None), path)
            if st.st_ino in inodes:
                continue
            inodes.add(st.st_ino)
            allocated += st.st_blocks * 512 if st.st_blocks >= 8 else 0
            apparent += st.st_size
        self.assertEqual(counted_once(files, 1), allocated)
        self.assertEqual(counted_once(files, 0), apparent)

    def check_link_names(self, files):
        """A file with several names exports its record number as "ino" on each, and "nlink"
        counts its names as the mounted tree shows them: a DOS short name is none."""
        names = collections.Counter(st.st_ino for st in self.tree.values() if not stat.S_ISDIR(st.st_mode))
        linked = 0
        for path, (_, _, ino, nlink) in files.items():
            st = self.tree.get(path.split("/", 1)[1])
            if st is None or st.st_ino == 0:
                continue  # not visible through the mount
            if names[st.st_ino] > 1:
                linked += 1
                self.assertEqual((ino, nlink), (st.st_ino, names[st.st_ino]), path)
            else:
                self.assertIsNone(ino, path)
        if self.layout is layouts.LAYOUTS["general"]:
            self.assertGreater(linked, 10)
            self.assertIsNone(files[ROOT + "/Long File Name.txt"][2], "its DOS name made it a hard link")

    def check_ncdu_reads(self, export, ours, files):
        again = os.path.join(self.tmp, "ncdu-again.json")
        p = ns.run(["ncdu", "-f", export, "-o", again])
        self.assertEqual(p.returncode, 0, p.stderr.decode(errors="replace"))
        with open(again, encoding="utf-8", errors="surrogateescape") as f:
            theirs = ncdu_files(json.load(f)[3])
        self.assertEqual(theirs, files)

    def check_gdu_reads(self, export, ours, files):
        folders = ncdu_folders(ours[3])
        # gdu gives a folder entry without sizes the size of one 4 KiB block.
        extra = sum(info.get("dsize", 4096) for info in folders)
        extra_apparent = sum(info.get("asize", 4096) for info in folders)
        for flags, expected in ((["-s"], counted_once(files, 1) + extra),
                                (["-s", "-a"], counted_once(files, 0) + extra_apparent)):
            p = ns.run(["gdu", "-f", export, "-n", "-p", "--no-prefix", *flags])
            self.assertEqual(p.returncode, 0, p.stderr.decode(errors="replace"))
            self.assertEqual(int(p.stdout.split()[0]), expected, p.stdout)


def ncdu_files(tree, prefix=""):
    """{path: (asize, dsize, ino, nlink; both None unless hard-linked)} of every file in an ncdu
    export tree."""
    info, children = tree[0], tree[1:]
    here = prefix + "/" + info["name"] if prefix else info["name"]
    files = {}
    for child in children:
        if isinstance(child, list):
            files.update(ncdu_files(child, here))
        else:
            linked = child.get("hlnkc", False)
            files[here + "/" + child["name"]] = (child.get("asize", 0), child.get("dsize", 0),
                                                 child["ino"] if linked else None,
                                                 child["nlink"] if linked else None)
    return files


def ncdu_folders(tree):
    found = [tree[0]]
    for child in tree[1:]:
        if isinstance(child, list):
            found += ncdu_folders(child)
    return found


def counted_once(files, field):
    """Sum of asize (field 0) or dsize (field 1), each hard-linked file counted once."""
    seen, total = set(), 0
    for values in files.values():
        ino = values[2]
        if ino is None or ino not in seen:
            total += values[field]
        seen.add(ino)
    return total


if __name__ == "__main__":
    sys.exit(ns.main())
