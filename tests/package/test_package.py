"""The Debian package of a build tree: built with CPack, unpacked with dpkg -x into a temporary
root, and checked there: its file list and control fields, the desktop entry and metainfo
validators, the man pages, the icons, the polkit action, the bash completion, and the
installed dorvale-cli scanning a real NTFS volume as the built one does.

usage: test_package.py BUILD_DIR SOURCE_DIR BUILT_DORVALE_CLI FIXTURES_DIR
"""
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

SKIP = 77
BUILD, SOURCE, BUILT_CLI, FIXTURES = sys.argv[1:5] if len(sys.argv) == 5 else (None,) * 4
APPSTREAM_ID = "org.dorvale.Dorvale"
ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]


def expected_files():
    files = {
        "usr/bin/dorvale",
        "usr/bin/dorvale-cli",
        "usr/share/applications/dorvale.desktop",
        f"usr/share/metainfo/{APPSTREAM_ID}.metainfo.xml",
        f"usr/share/polkit-1/actions/{APPSTREAM_ID}.policy",
        "usr/share/icons/hicolor/scalable/apps/dorvale.svg",
        "usr/share/man/man1/dorvale.1.gz",
        "usr/share/man/man1/dorvale-cli.1.gz",
        "usr/share/bash-completion/completions/dorvale-cli",
        "usr/share/doc/dorvale/copyright",
    }
    files |= {f"usr/share/icons/hicolor/{n}x{n}/apps/dorvale.png" for n in ICON_SIZES}
    for po in glob.glob(os.path.join(SOURCE, "locale", "*", "default.po")):
        lang = os.path.basename(os.path.dirname(po))
        files.add(f"usr/share/dorvale/locale/{lang}/LC_MESSAGES/default.mo")
    return files


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, timeout=300, **kw)


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="dorvale-package-")
        built = run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", cls.work])
        if built.returncode != 0:
            raise AssertionError("cpack failed:\n" + built.stdout + built.stderr)
        debs = glob.glob(os.path.join(cls.work, "dorvale_*.deb"))
        if len(debs) != 1:
            raise AssertionError(f"expected one dorvale_*.deb, found {debs}")
        cls.deb = debs[0]
        cls.root = os.path.join(cls.work, "root")
        subprocess.run(["dpkg", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def path(self, rel):
        return os.path.join(self.root, rel)

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).stdout.strip()

    def test_the_files_are_exactly_those_of_the_install_rules(self):
        found = set()
        for folder, _, names in os.walk(self.root):
            found |= {os.path.relpath(os.path.join(folder, n), self.root) for n in names}
        self.assertEqual(sorted(found - expected_files()), [], "files nobody expects")
        self.assertEqual(sorted(expected_files() - found), [], "files missing")
        for program in ("usr/bin/dorvale", "usr/bin/dorvale-cli"):
            self.assertTrue(os.access(self.path(program), os.X_OK), program)

    def test_the_control_fields_carry_the_libraries_and_a_short_description(self):
        self.assertEqual(self.field("Package"), "dorvale")
        self.assertEqual(self.field("Architecture"), "amd64")
        depends = self.field("Depends")
        for library in ("libc6", "libstdc++6", "libqt6widgets6", "libboost-locale1.74.0", "libblkid1", "libzstd1"):
            self.assertIn(library, depends)
        summary, *body = self.field("Description").splitlines()
        self.assertTrue(0 < len(summary) <= 80, summary)
        self.assertTrue(body, "no long description")
        for line in body:  # two blanks would make a line preformatted
            self.assertRegex(line, r"^ \S")
        self.assertIn("pkexec", self.field("Recommends"))
        self.assertIn("fonts-noto-cjk | fonts-wqy-microhei", self.field("Recommends"))

    def test_the_desktop_entry_and_the_metainfo_pass_their_validators(self):
        for argv in (["desktop-file-validate", self.path("usr/share/applications/dorvale.desktop")],
                     ["appstreamcli", "validate", "--no-net",
                      self.path(f"usr/share/metainfo/{APPSTREAM_ID}.metainfo.xml")]):
            checked = run(argv)
            self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        with open(self.path("usr/share/applications/dorvale.desktop")) as entry:
            lines = entry.read().splitlines()
        self.assertIn("Exec=dorvale %f", lines)
        self.assertIn("Icon=dorvale", lines)

    def test_the_man_pages_render_without_warnings(self):
        for page, name in (("dorvale-cli.1.gz", "dorvale-cli"), ("dorvale.1.gz", "dorvale")):
            shown = run(["man", "--warnings", "-l", self.path("usr/share/man/man1/" + page)],
                        env=dict(os.environ, MANPAGER="cat", MANWIDTH="80"))
            self.assertEqual(shown.returncode, 0, shown.stderr)
            self.assertEqual(shown.stderr, "")
            self.assertRegex(shown.stdout, r"NAME\n\s+" + re.escape(name) + r"\s+- ")

    def test_the_icons_have_their_folders_sizes(self):
        for n in ICON_SIZES:
            with open(self.path(f"usr/share/icons/hicolor/{n}x{n}/apps/dorvale.png"), "rb") as png:
                header = png.read(24)
            self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack(">II", header[16:24]), (n, n))
        svg = ET.parse(self.path("usr/share/icons/hicolor/scalable/apps/dorvale.svg")).getroot()
        self.assertEqual(svg.get("viewBox"), "0 0 256 256")

    def test_the_polkit_action_runs_only_the_installed_reader_and_asks_once(self):
        policy = self.path(f"usr/share/polkit-1/actions/{APPSTREAM_ID}.policy")
        # Administrators' rules name the action by this id, as pkaction lists it.
        actions = ET.parse(policy).getroot().findall("action")
        self.assertEqual([a.get("id") for a in actions], [f"{APPSTREAM_ID}.read-mft"])
        with open(policy, encoding="utf-8") as f:
            self.assertNotIn("@", f.read())
        action = actions[0]
        notes = {a.get("key"): a.text for a in action.findall("annotate")}
        self.assertEqual(notes["org.freedesktop.policykit.exec.path"], "/usr/bin/dorvale-cli")
        self.assertEqual(notes["org.freedesktop.policykit.exec.argv1"], "dump-mft")
        self.assertEqual(action.find("defaults/allow_active").text, "auth_admin_keep")
        # The prompt says that the contents of small files come along.
        self.assertIn("small files", action.find("message").text)

    def test_the_bash_completion_offers_the_commands_and_options(self):
        script = self.path("usr/share/bash-completion/completions/dorvale-cli")
        cases = [("dorvale-cli du", "1", "dump-mft"), ("dorvale-cli scan x --format=c", "3", "--format=csv"),
                 ("dorvale-cli scan x --sa", "3", "--save="),
                 (f"dorvale-cli scan x --save={script[:-3]}", "3", f"--save={script}"),
                 ("dorvale-cli di", "1", "diff"), ("dorvale-cli diff a b --format=n", "4", "--format=ncdu"),
                 ("dorvale-cli diff a b --to", "4", "--top=")]
        for words, index, expected in cases:
            shown = run(["bash", "-c", f'source "{script}"; COMP_WORDS=({words}); COMP_CWORD={index}; '
                                       '_dorvale_cli; printf "%s\\n" "${COMPREPLY[@]}"'])
            self.assertEqual(shown.stdout.split(), [expected], shown.stderr)

    def test_the_installed_cli_scans_a_real_volume_as_the_built_one(self):
        packed = os.path.join(FIXTURES, "win10-4k.ntfs.xz")
        if not os.path.exists(packed):
            if os.environ.get("CI") == "true":
                self.fail("missing fixture " + packed)
            self.skipTest("no fixture " + packed)
        image = os.path.join(self.work, "win10-4k.ntfs")
        subprocess.run(f"xz -dc '{packed}' | cp --sparse=always /dev/stdin '{image}'", shell=True, check=True)
        tables = [run([cli, "scan", image, "--format=csv", "--no-progress"])
                  for cli in (self.path("usr/bin/dorvale-cli"), BUILT_CLI)]
        self.assertEqual(tables[0].returncode, 0, tables[0].stderr)
        self.assertIn("\nC:\\1.txt,file,4,", tables[0].stdout)
        self.assertEqual(tables[0].stdout, tables[1].stdout)


def main():
    if BUILD is None:
        print(__doc__, file=sys.stderr)
        return 2
    missing = [t for t in ("cpack", "dpkg-deb", "dpkg-shlibdeps", "desktop-file-validate", "appstreamcli", "man")
               if shutil.which(t) is None]
    if missing:
        print("skipped: missing " + ", ".join(missing), file=sys.stderr)
        return SKIP
    result = unittest.main(argv=[sys.argv[0]], exit=False, verbosity=2).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
