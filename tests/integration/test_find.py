"""dorvale-cli scan --find against find(1) on a real folder tree: the same files for names and
whole paths, wildcards and plain text, largest first, and --top taking the head of that list.

usage: test_find.py DORVALE_CLI
"""
import csv
import io
import os
import subprocess
import sys
import tempfile
import unittest

CLI = None


def make_tree(root):
    """Folders docs/, Docs2/sub/, other/ with names in mixed case, one not UTF-8."""
    names = {
        b"docs": [b"Notes.TXT", b"notes.txt.bak", b"readme", b"xxabc", b"abcd", b"a.b.c.txt"],
        b"Docs2/sub": [b"deep.Txt", b"bad\xff.txt", b"IMAGE.iso", b"image.img"],
        b"other": [b"abc", b"zabc.txt", b".hidden.txt", b"plain"],
    }
    size = 1
    for folder, files in names.items():
        os.makedirs(os.path.join(root, folder), exist_ok=True)
        for name in files:
            size = size * 7 % 9973
            with open(os.path.join(root, folder, name), "wb") as f:
                f.write(b"x" * size)
    with open(os.path.join(root, b"empty-one"), "wb"):
        pass


def find_files(root, test, pattern):
    out = subprocess.run([b"find", root, b"-type", b"f", test, pattern], check=True, capture_output=True,
                         env=dict(os.environ, LC_ALL="C")).stdout
    return sorted(p for p in out.split(b"\n") if p)


def cli_rows(root, *options):
    out = subprocess.run([CLI, b"scan", root, b"--no-progress", b"--format=csv", *options], check=True,
                         capture_output=True).stdout
    rows = list(csv.reader(io.StringIO(out.decode("latin-1"))))[1:]
    return [(r[0].encode("latin-1"), r[1], int(r[2])) for r in rows]


class FindTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.root = os.path.realpath(cls.tmp.name).encode()
        make_tree(cls.root)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def check(self, options, test, find_pattern):
        rows = cli_rows(self.root, *options)
        self.assertEqual(sorted(p for p, _, _ in rows), find_files(self.root, test, find_pattern), options)
        self.assertTrue(all(kind == "file" for _, kind, _ in rows))
        sizes = [s for _, _, s in rows]
        self.assertEqual(sizes, sorted(sizes, reverse=True), options)
        return rows

    def test_names_and_paths_as_find_sees_them(self):
        cases = [
            ([b"--find=*.txt"], b"-iname", b"*.txt"),
            ([b"--find=a?c"], b"-iname", b"*a?c"),
            ([b"--find=txt"], b"-iname", b"*txt*"),
            ([b"--find=bad?.txt"], b"-iname", b"*bad?.txt"),
            ([b"--find=*/docs*/*", b"--path"], b"-ipath", b"*/docs*/*"),
            ([b"--find=/sub/", b"--path"], b"-ipath", b"*/sub/*"),
            ([b"--find=*", b"--path"], b"-ipath", b"*"),
        ]
        for options, test, pattern in cases:
            with self.subTest(options=options):
                self.assertTrue(self.check(options, test, pattern))

    def test_alternatives_are_either_pattern(self):
        rows = cli_rows(self.root, b"--find=*.iso; *.img")
        expected = sorted(find_files(self.root, b"-iname", b"*.iso") + find_files(self.root, b"-iname", b"*.img"))
        self.assertEqual(sorted(p for p, _, _ in rows), expected)

    def test_top_is_the_head_of_the_full_list(self):
        full = cli_rows(self.root, b"--find=*")
        for top in (1, 3, len(full) + 5):
            with self.subTest(top=top):
                self.assertEqual(cli_rows(self.root, b"--find=*", b"--top=%d" % top), full[:top])

    def test_no_match_is_an_empty_list(self):
        self.assertEqual(cli_rows(self.root, b"--find=no-such-name"), [])

    def test_summary_counts_the_matches(self):
        out = subprocess.run([CLI, b"scan", self.root, b"--no-progress", b"--find=*.txt"], check=True,
                             capture_output=True).stdout.decode("utf-8", "replace")
        count = len(find_files(self.root, b"-iname", b"*.txt"))
        self.assertIn("Matches:   %d files" % count, out)

    def test_path_without_find_is_refused(self):
        done = subprocess.run([CLI, b"scan", self.root, b"--path"], capture_output=True)
        self.assertEqual(done.returncode, 2)


if __name__ == "__main__":
    CLI = os.fsencode(sys.argv.pop(1))
    unittest.main()
