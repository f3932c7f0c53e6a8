"""dorvale-cli on the two volumes formatted by Windows 10 (the shared fixtures).

usage: test_fixtures.py DORVALE_CLI FIXTURES_DIR
"""
import os
import shutil
import sys
import unittest

import ntfs_support as ns

MiB2 = 2 * 1024 * 1024
ROOT = "C:\\"


class WindowsVolumes(unittest.TestCase):
    longMessage = False

    @classmethod
    def setUpClass(cls):
        fixtures = ns.ARGS[0] if ns.ARGS else ""
        cls.tmp = ns.scratch_dir(cls, "dorvale-fixtures-")
        cls.listing = os.path.join(fixtures, "win10-4k.listing.tsv")
        cls.vol4k = ns.unpack_fixture(fixtures, "win10-4k", cls.tmp)
        cls.vol2m = ns.unpack_fixture(fixtures, "win10-2m-clusters", cls.tmp)
        cls.order4k, cls.table4k = ns.scan_table(cls.vol4k)
        cls.order2m, cls.table2m = ns.scan_table(cls.vol2m)

    def assertSameTable(self, expected, actual, what):
        problems = ns.table_differences(expected, actual)
        self.assertFalse(problems, f"{what}:\n  " + "\n  ".join(problems))

    def test_4k_paths_sizes_and_times_match_the_listing(self):
        entries = ns.read_listing_tsv(self.listing)
        expected = ns.expected_table(entries, ns.Entry(5, True), ROOT, "\\", self.table4k)
        self.assertSameTable(expected, self.table4k, "win10-4k against win10-4k.listing.tsv")
        self.assertFalse(ns.link_problems(entries, self.table4k, ROOT, "\\"))

    def test_4k_allocations_and_attributes_match_sleuthkit(self):
        if shutil.which("istat") is None:
            self.skipTest("The Sleuth Kit (istat) is missing")
        entries = ns.read_listing_tsv(self.listing)
        ns.fill_from_tsk(entries, self.vol4k, lambda e: True)
        root = ns.root_entry_from_tsk(self.vol4k)
        expected = ns.expected_table(entries, root, ROOT, "\\", self.table4k)
        self.assertSameTable(expected, self.table4k, "win10-4k against istat")

    def test_tables_are_in_tree_order(self):
        for name, order, table in (("win10-4k", self.order4k, self.table4k),
                                   ("win10-2m", self.order2m, self.table2m)):
            with self.subTest(name):
                self.assertFalse(ns.tree_order_problems(order, table, ROOT, "\\"))

    def test_2m_clusters_allocate_whole_clusters_without_upcase_factor(self):
        upcase = self.table2m[ROOT + "$UpCase"]
        self.assertEqual((upcase.size, upcase.allocated), (131072, MiB2))
        self.assertEqual(self.table2m[ROOT + "$MFT"].allocated, MiB2)
        for path, row in self.table2m.items():
            with self.subTest(path):
                self.assertEqual(row.allocated % MiB2, 0, f"{row.allocated} is not whole 2 MiB clusters")
                if row.kind == "file" and row.size > 1024:  # too large to live inside its record
                    self.assertGreaterEqual(row.allocated, row.size)
        files = [r for r in self.table2m.values() if r.kind == "file"]
        self.assertEqual(self.table2m[ROOT].allocated, sum(r.allocated for r in files))
        self.assertEqual(self.table2m[ROOT].files, len(files))

    def test_record_query_reads_the_same_tables(self):
        for vol, table in ((self.vol4k, self.table4k), (self.vol2m, self.table2m)):
            with self.subTest(os.path.basename(vol)):
                _, queried = ns.scan_table(vol, "--record-query")
                self.assertSameTable(table, queried, "--record-query against a direct read")

    def test_dumps_scan_to_the_same_tables(self):
        for vol, table, cluster in ((self.vol4k, self.table4k, 4096), (self.vol2m, self.table2m, MiB2)):
            with self.subTest(os.path.basename(vol)):
                dump = vol + ".MFT"
                ns.cli_ok("dump-mft", vol, dump)
                with open(dump, "rb") as f:
                    data = f.read()
                self.assertEqual(data[-103:-96], b"VOLDATA")
                self.assertEqual(int.from_bytes(data[-96 + 44:-96 + 48], "little"), cluster)
                self.assertEqual(int.from_bytes(data[-96 + 48:-96 + 52], "little"), 1024)
                self.assertSameTable(table, ns.scan_table(dump)[1], "dump against the volume")

    def test_raw_mft_copy_of_4k_volume_scans_to_the_same_table(self):
        dump = self.vol4k + ".raw.MFT"
        ns.cli_ok("dump-mft", self.vol4k, dump + ".tmp")
        with open(dump + ".tmp", "rb") as f, open(dump, "wb") as out:
            out.write(f.read()[:-103])
        self.assertSameTable(self.table4k, ns.scan_table(dump)[1], "raw MFT copy against the volume")


if __name__ == "__main__":
    sys.exit(ns.main())
