"""Shared pieces of the integration tests: running dorvale-cli and reading its tables,
reading the same volume independently (The Sleuth Kit, a mounted ntfs-3g tree), and
building volumes with mkntfs and ntfs-3g.

Every script takes the dorvale-cli binary as its first argument and exits 77 when it
cannot run at all (ctest reports that as a skip).
"""
import csv
import dataclasses
import datetime
import io
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SKIP = 77
CLI = None   # set by main()
ARGS = []    # the script's own arguments after the binary

CSV_HEADER = ["path", "kind", "size", "allocated", "files", "folders", "modified", "attributes"]
ATTRIBUTE_LETTERS = "RHSADC"
# The Sleuth Kit converts FILETIME 0 with unsigned arithmetic:
# ((2**64 - 116444736000000000) // 10**7) mod 2**32.
TSK_ZERO_FILETIME = 3373865674
FILETIME_ZERO_ISO = "1601-01-01T00:00:00Z"


class Unavailable(Exception):
    """Something the whole script needs is missing: the script is skipped."""


def fixtures_required():
    """CI=true: a green run must mean the Windows volumes were read, so missing fixtures fail."""
    return os.environ.get("CI") == "true"


def skip_without_fixtures(reason):
    """Skips a test class that needs the NTFS fixtures; fails it where they are required."""
    if fixtures_required():
        raise AssertionError(f"{reason}; CI=true requires the NTFS fixtures")
    raise unittest.SkipTest(reason)


def unpack_fixture(fixtures, name, into):
    """Unpacks NAME.ntfs.xz sparsely: the volumes are a gigabyte of mostly zeros. Skips the
    calling class (from setUpClass) where the fixture or xz is missing."""
    packed = os.path.join(fixtures, name + ".ntfs.xz")
    if not os.path.isfile(packed):
        skip_without_fixtures(f"the NTFS fixtures are missing (looked in {fixtures!r})")
    if shutil.which("xz") is None:
        skip_without_fixtures("xz is missing, so the NTFS fixtures cannot be unpacked")
    out = os.path.join(into, name + ".ntfs")
    with subprocess.Popen(["xz", "-dc", packed], stdout=subprocess.PIPE) as xz:
        cp = subprocess.run(["cp", "--sparse=always", "/dev/stdin", out], stdin=xz.stdout)
        xz.stdout.close()
    if xz.returncode != 0 or cp.returncode != 0:
        raise AssertionError(f"could not unpack {name}")
    return out


# --- running the tool -------------------------------------------------------------------

def run(argv, timeout=60, **kw):
    return subprocess.run(argv, capture_output=True, timeout=timeout, **kw)


def cli(*args, timeout=60):
    return run([CLI, *args], timeout=timeout)


def cli_ok(*args, timeout=60):
    p = cli(*args, timeout=timeout)
    if p.returncode != 0:
        raise AssertionError(
            f"dorvale-cli {' '.join(args)} exited {p.returncode}: {p.stderr.decode(errors='replace')}")
    return p.stdout


@dataclasses.dataclass
class Row:
    kind: str
    size: int
    allocated: int
    files: int
    folders: int
    modified: str
    attributes: str


def parse_csv(data):
    """(ordered list of paths, {path: Row}) from dorvale-cli's CSV output."""
    text = data.decode("utf-8", errors="surrogateescape")
    reader = csv.reader(io.StringIO(text, newline=""))
    header = next(reader)
    if header != CSV_HEADER:
        raise AssertionError(f"CSV header {header}")
    order, rows = [], {}
    for fields in reader:
        if len(fields) != len(CSV_HEADER):
            raise AssertionError(f"CSV row with {len(fields)} fields: {fields}")
        path = fields[0]
        if path in rows:
            raise AssertionError(f"CSV lists {path!r} twice")
        order.append(path)
        rows[path] = Row(fields[1], int(fields[2]), int(fields[3]), int(fields[4]), int(fields[5]),
                         fields[6], fields[7])
    return order, rows


def scan_table(target, *options):
    return parse_csv(cli_ok("scan", target, "--format=csv", "--no-progress", *options))


def renamed_root(rows, old_root, new_root, old_sep, new_sep):
    """The same table with the root renamed and paths joined by another separator."""
    out = {}
    for path, row in rows.items():
        if path == old_root:
            out[new_root] = row
            continue
        assert path.startswith(old_root), path
        rest = path[len(old_root):].lstrip(old_sep)
        joiner = "" if new_root.endswith(new_sep) else new_sep
        out[new_root + joiner + rest.replace(old_sep, new_sep)] = row
    return out


def table_differences(expected, actual, limit=25):
    """Readable differences between two {path: Row} tables."""
    problems = []
    for path in sorted(expected.keys() - actual.keys()):
        problems.append(f"missing {path!r}")
    for path in sorted(actual.keys() - expected.keys()):
        problems.append(f"unexpected {path!r}")
    for path in sorted(expected.keys() & actual.keys()):
        e, a = expected[path], actual[path]
        for field in dataclasses.fields(Row):
            ev, av = getattr(e, field.name), getattr(a, field.name)
            if ev is not None and ev != av:
                problems.append(f"{path!r}: {field.name} expected {ev!r}, got {av!r}")
    if len(problems) > limit:
        problems = problems[:limit] + [f"... and {len(problems) - limit} more"]
    return problems


def tree_order_problems(order, rows, root, sep):
    """Depth-first order with siblings folders first, then larger subtree first."""
    problems = []
    if not order or order[0] != root:
        return [f"the table does not start with the root {root!r}"]
    stack = [root]
    last_child = {}
    for path in order[1:]:
        parent = parent_path(path, root, sep)
        while stack and stack[-1] != parent:
            stack.pop()
        if not stack:
            problems.append(f"{path!r} does not follow its folder {parent!r}")
            stack = [root]
            continue
        prev = last_child.get(parent)
        if prev is not None:
            a, b = rows[prev], rows[path]
            a_folder, b_folder = a.kind == "folder", b.kind == "folder"
            if (not a_folder and b_folder) or (a_folder == b_folder and a.size < b.size):
                problems.append(f"{prev!r} comes before its sibling {path!r}")
        last_child[parent] = path
        if rows[path].kind == "folder":
            stack.append(path)
    return problems[:25]


def parent_path(path, root, sep):
    cut = path.rfind(sep)
    parent = path[:cut]
    if len(parent) < len(root.rstrip(sep)) or parent == root.rstrip(sep):
        return root
    return parent


def join(root, sep, rel):
    if not rel:
        return root
    return root + ("" if root.endswith(sep) else sep) + rel.replace("/", sep)


def iso_utc(seconds):
    return datetime.datetime.fromtimestamp(seconds, datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


def tsk_time_iso(seconds):
    return FILETIME_ZERO_ISO if seconds == TSK_ZERO_FILETIME else iso_utc(seconds)


def run_with_terminal_stderr(argv):
    """Runs argv with stdout on a pipe and stderr on a pseudo-terminal, reading both."""
    main, side = pty.openpty()
    p = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=side, stdin=subprocess.DEVNULL)
    os.close(side)
    stdout, open_fds = [], {p.stdout.fileno(), main}
    try:
        while open_fds:
            ready, _, _ = select.select(list(open_fds), [], [], 60)
            if not ready:
                raise AssertionError("dorvale-cli hung")
            for fd in ready:
                try:
                    chunk = os.read(fd, 65536)
                except OSError:  # the terminal's other side closed
                    chunk = b""
                if not chunk:
                    open_fds.discard(fd)
                elif fd != main:
                    stdout.append(chunk)
        return b"".join(stdout), p.wait(timeout=60)
    finally:
        os.close(main)
        p.stdout.close()


# --- what a volume holds, read independently -----------------------------------------

@dataclasses.dataclass
class Entry:
    """One name on the volume, as another reader sees it."""
    inode: int
    is_dir: bool
    size: int = 0            # unnamed data stream
    mtime: str = None        # ISO 8601 UTC, seconds
    streams: dict = dataclasses.field(default_factory=dict)  # named stream -> size
    allocated: int = None    # bytes of every non-resident $DATA attribute of the inode
    attributes: str = None   # attribute letters
    unreadable: bool = False  # the other reader could not decode the record's attributes


def expected_table(entries, root_entry, root, sep, actual):
    """The CSV table dorvale-cli should print for these names.

    `entries` maps relative paths ("/"-joined) to Entry. Of the names of one file exactly
    one counts its allocation; which one is the tool's choice, so it is taken from
    `actual` after checking that the choice is sound (see link_problems).
    """
    kinds, counted = {}, set()
    for rel, e in entries.items():
        got = actual.get(join(root, sep, rel))
        if e.is_dir:
            kinds[rel] = "folder"
        elif got and got.kind in ("file", "link"):
            kinds[rel] = got.kind
            if got.kind == "file":
                counted.add(e.inode)
    for rel, e in entries.items():  # names missing from the table
        if rel not in kinds:
            kinds[rel] = "link" if e.inode in counted else "file"
            counted.add(e.inode)
    rows = {}
    folders = {"": Row("folder", 0, 0, 0, 0, root_entry.mtime, root_entry.attributes)}
    for rel, e in entries.items():
        if e.is_dir:
            folders[rel] = Row("folder", 0, 0, 0, 0, e.mtime, e.attributes)
    newest = {rel: row.modified for rel, row in folders.items()}
    for rel, e in entries.items():
        ancestors = ancestors_of(rel)
        if e.is_dir:
            for a in ancestors:
                folders[a].folders += 1
            continue
        kind = kinds[rel]
        rows[join(root, sep, rel)] = Row(kind, e.size, e.allocated, 0, 0, e.mtime, e.attributes)
        for a in ancestors:
            f = folders[a]
            f.files += 1
            f.size += e.size
            if kind == "file" and e.allocated is not None and f.allocated is not None:
                f.allocated += e.allocated
            elif kind == "file":
                f.allocated = None
            if e.mtime is not None and newest[a] is not None:
                newest[a] = max(newest[a], e.mtime)
    for rel, f in folders.items():
        f.modified = newest[rel]
        rows[join(root, sep, rel)] = f
    return rows


def ancestors_of(rel):
    parts = rel.split("/")
    return ["/".join(parts[:i]) for i in range(len(parts))]


def link_problems(entries, actual, root, sep):
    """Each file with several names: one counted entry, the others hard-link entries."""
    by_inode = {}
    for rel, e in entries.items():
        if not e.is_dir:
            by_inode.setdefault(e.inode, []).append(rel)
    problems = []
    for inode, names in sorted(by_inode.items()):
        kinds = sorted(actual[join(root, sep, n)].kind for n in names if join(root, sep, n) in actual)
        if len(kinds) != len(names):
            continue  # reported as missing paths
        if kinds.count("file") != 1 or kinds.count("link") != len(names) - 1:
            problems.append(f"record {inode} with names {sorted(names)[:4]}...: kinds {kinds}")
    return problems


def read_listing_tsv(path):
    """win10-4k.listing.tsv: kind and address, path, modified (UTC), stream size."""
    entries = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            kind_addr, rel, modified, size = line.rstrip("\n").split("\t")
            kind, addr = kind_addr.split(" ", 1)
            if kind.startswith("V"):
                continue  # The Sleuth Kit's virtual folders
            stamp = datetime.datetime.strptime(modified, "%Y-%m-%d %H:%M:%S (UTC)")
            add_stream(entries, rel, int(addr.split("-")[0]), kind.startswith("d"),
                       stamp.strftime("%Y-%m-%dT%H:%M:%SZ"), int(size))
    return entries


def add_stream(entries, rel, inode, is_dir, mtime, size, unreadable=False):
    name, _, stream = rel.partition(":")
    if name.endswith("/."):
        return  # The Sleuth Kit lists a folder's named streams a second time under "."
    e = entries.setdefault(name, Entry(inode, is_dir and not stream, mtime=mtime))
    if is_dir and not stream:
        e.is_dir = True
    if stream:
        e.streams[stream] = size
    elif not is_dir:
        e.size = size
    e.unreadable = e.unreadable or unreadable


def tsk_listing(image):
    """Every allocated name of the volume from `fls -r -p -u -m` (body format)."""
    p = run(["fls", "-r", "-p", "-u", "-m", "C:", image])
    if p.returncode != 0:
        raise AssertionError(f"fls failed: {p.stderr.decode(errors='replace')}")
    entries = {}
    for line in p.stdout.decode("utf-8", errors="surrogateescape").splitlines():
        fields = line.split("|")
        if len(fields) != 11:
            raise AssertionError(f"fls line with {len(fields)} fields: {line!r}")
        name, addr, mode, size, mtime = fields[1], fields[2], fields[3], fields[6], fields[8]
        if name.endswith(" ($FILE_NAME)") or not name.startswith("C:/"):
            continue
        rel = name[3:]
        if rel.startswith("$OrphanFiles"):
            continue
        # An address without attribute type and id: fls could not decode the record.
        add_stream(entries, rel, int(addr.split("-")[0]), mode.startswith("d"),
                   tsk_time_iso(int(mtime)), int(size), unreadable="-" not in addr)
    return entries


TSK_FLAG_LETTERS = {"Read Only": "R", "Hidden": "H", "System": "S", "Archive": "A",
                    "Device": "D", "Compressed": "C"}


@dataclasses.dataclass
class DataAttribute:
    name: str           # None for the unnamed stream
    nonresident: bool
    clusters: int       # allocated clusters The Sleuth Kit lists (it stops at the data's end)
    plain: bool         # no sparse (or compressed) runs listed


@dataclasses.dataclass
class InodeFacts:
    attributes: str
    mtime: str
    data: list

    @property
    def unnamed_nonresident(self):
        return any(d.nonresident for d in self.data if d.name is None)

    @property
    def named_nonresident(self):
        return any(d.nonresident for d in self.data if d.name is not None)


def tsk_inode(image, inode):
    """Attribute letters, modification time and $DATA attributes of one record (`istat -r`)."""
    p = run(["istat", "-r", image, str(inode)])
    if p.returncode != 0:
        raise AssertionError(f"istat {inode} failed: {p.stderr.decode(errors='replace')}")
    text = p.stdout.decode("utf-8", errors="surrogateescape")
    si = text.split("$STANDARD_INFORMATION Attribute Values:", 1)[1]
    flags = re.search(r"^Flags: (.*)$", si, re.M).group(1).split(", ")
    letters = "".join(l for l in ATTRIBUTE_LETTERS
                      if any(TSK_FLAG_LETTERS.get(f) == l for f in flags))
    modified = re.search(r"^File Modified:\s+(\S+ \S+)", si, re.M).group(1).split(".")[0]
    stamp = datetime.datetime.strptime(modified, "%Y-%m-%d %H:%M:%S").replace(tzinfo=datetime.timezone.utc)
    data, current = [], None
    for line in text.split("\nAttributes:", 1)[1].splitlines():
        if line.startswith("Type: "):
            current = None
            m = re.match(r"Type: \$DATA \(\S+\)\s+Name: (.*?)\s+(Resident|Non-Resident)(.*?)\s+size:", line)
            if m:
                name = None if m.group(1) == "N/A" else m.group(1)
                current = DataAttribute(name, m.group(2) == "Non-Resident", 0, not m.group(3).strip())
                data.append(current)
        elif current and "Starting address:" in line:
            if re.search(r"Sparse|Filler", line):
                current.plain = False
            else:
                current.clusters += int(re.search(r"length: (\d+)", line).group(1))
    return InodeFacts(letters, tsk_time_iso(int(stamp.timestamp())), data)


def cluster_size(image):
    with open(image, "rb") as f:
        boot = f.read(512)
    per_sector = int.from_bytes(boot[0x0B:0x0D], "little")
    spc = boot[0x0D]
    return per_sector * (spc if spc <= 0x80 else 1 << (256 - spc))


def fill_from_tsk(entries, image, needs_istat, mount_point=None):
    """Adds allocation and attributes from istat to the entries whose record needs it.

    The Sleuth Kit lists a stream's runs only up to the end of its data, so clusters
    allocated beyond it (ntfs-3g grows $MFT ahead of use) are missing there. Where the
    volume is mounted with its system files shown, a plain non-resident stream's allocation
    is taken from ntfs-3g instead, which reports the attribute's allocated size.
    """
    C = cluster_size(image)
    facts, first_name = {}, {}
    for rel, e in entries.items():
        first_name.setdefault(e.inode, rel)
        if e.inode not in facts and needs_istat(e) and not e.unreadable:
            facts[e.inode] = tsk_inode(image, e.inode)
    for e in entries.values():
        f = facts.get(e.inode)
        if f:
            e.allocated = sum(stream_allocation(d, C, mount_point, first_name[e.inode]) for d in f.data)
            e.attributes = f.attributes
        elif not e.is_dir and e.size == 0 and not any(e.streams.values()):
            e.allocated = 0
    return facts


def stream_allocation(d, C, mount_point, rel):
    if not d.nonresident:
        return 0
    if mount_point and d.plain and d.clusters > 0:
        path = os.path.join(mount_point, rel) + (":" + d.name if d.name else "")
        return os.lstat(path).st_blocks * 512
    return d.clusters * C


def fill_unreadable_from_mount(entries, mount_point):
    """Takes what The Sleuth Kit could not decode (it rejects a sparse run longer than the
    volume, for one) from the mounted tree."""
    for rel, e in entries.items():
        if e.unreadable:
            full = os.path.join(mount_point, rel)
            st = os.lstat(full)
            e.size = 0 if e.is_dir else st.st_size
            e.mtime = iso_utc(st.st_mtime_ns // 10**9)
            e.allocated = None if e.is_dir else st.st_blocks * 512
            e.attributes = letters(windows_attributes(full) & 0x827)


def root_entry_from_tsk(image):
    f = tsk_inode(image, 5)
    return Entry(5, True, mtime=f.mtime, attributes=f.attributes)


# --- volumes made here ---------------------------------------------------------------

def require_tools(*names):
    missing = [n for n in names if shutil.which(n) is None]
    if missing:
        raise Unavailable(f"missing tools: {', '.join(missing)}")


def require_fuse():
    if os.geteuid() != 0:
        raise Unavailable("mounting with ntfs-3g needs root")
    if not os.path.exists("/dev/fuse"):
        raise Unavailable("/dev/fuse is missing")
    require_tools("mkntfs", "ntfs-3g", "umount")


def skip_without_fuse():
    """Skips the calling test (or class, from setUpClass) where ntfs-3g cannot mount."""
    try:
        require_fuse()
    except Unavailable as e:
        raise unittest.SkipTest(str(e)) from None


def make_volume(path, size, cluster=None, sector=None):
    with open(path, "wb") as f:
        f.truncate(size)
    argv = ["mkntfs", "-F", "-q", "-Q", "-L", "itest"]
    if cluster:
        argv += ["-c", str(cluster)]
    if sector:
        argv += ["-s", str(sector)]
    p = run(argv + [path])
    if p.returncode != 0:
        raise AssertionError(f"mkntfs failed: {p.stderr.decode(errors='replace')}")


class Mount:
    """An ntfs-3g mount that runs in the foreground, so unmounting can wait for the
    driver to finish writing the image."""

    def __init__(self, source, mount_point, read_only=False, options=()):
        opts = ["streams_interface=windows", "no_detach", *options]
        if read_only:
            opts.append("ro")
        self.mount_point = mount_point
        self.log = tempfile.TemporaryFile()  # a pipe could fill up and stall the driver
        self.proc = subprocess.Popen(["ntfs-3g", "-o", ",".join(opts), source, mount_point],
                                     stdout=subprocess.DEVNULL, stderr=self.log)
        deadline = time.monotonic() + 20
        while not os.path.ismount(mount_point):
            if self.proc.poll() is not None:
                self.log.seek(0)
                raise Unavailable(f"ntfs-3g could not mount: {self.log.read().decode(errors='replace')}")
            if time.monotonic() > deadline:
                self.proc.kill()
                raise AssertionError("ntfs-3g did not mount in time")
            time.sleep(0.02)

    def close(self):
        if self.proc is None:
            return
        subprocess.run(["umount", self.mount_point], capture_output=True)
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc = None
        self.log.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class LoopDevice:
    """A read-only loop device over an image, or None where loop devices are unavailable."""

    def __init__(self, image):
        self.device = None
        if shutil.which("losetup") is None:
            return
        p = run(["losetup", "--find", "--show", "--read-only", image])
        if p.returncode == 0:
            self.device = p.stdout.decode().strip()

    def close(self):
        if self.device:
            run(["losetup", "--detach", self.device])
            self.device = None


def set_attributes(path, add):
    """ORs Windows attribute bits into a file through ntfs-3g's attribute xattr."""
    name = "system.ntfs_attrib_be"
    value = int.from_bytes(os.getxattr(path, name), "big") | add
    os.setxattr(path, name, value.to_bytes(4, "big"))


def windows_attributes(path):
    return int.from_bytes(os.getxattr(path, "system.ntfs_attrib_be"), "big")


def letters(bits):
    masks = {"R": 0x1, "H": 0x2, "S": 0x4, "A": 0x20, "D": 0x40, "C": 0x800}
    return "".join(l for l in ATTRIBUTE_LETTERS if bits & masks[l])


def walk_mount(mount_point):
    """{relative path: os.stat_result} of everything below a mount point."""
    found = {}
    for dirpath, dirnames, filenames in os.walk(mount_point):
        for name in dirnames + filenames:
            full = os.path.join(dirpath, name)
            found[os.path.relpath(full, mount_point)] = os.lstat(full)
    return found


# --- running the cases ------------------------------------------------------------------

def scratch_dir(test_class, prefix):
    """A temporary folder removed after the class's cases, unless DORVALE_ITEST_KEEP is set
    (then its path is printed, for looking at a failure)."""
    path = tempfile.mkdtemp(prefix=prefix, dir=os.environ.get("DORVALE_ITEST_TMP") or None)
    if os.environ.get("DORVALE_ITEST_KEEP"):
        print(f"keeping {path}", file=sys.stderr)
    else:
        test_class.addClassCleanup(shutil.rmtree, path, True)
    return path


def main(argv=None):
    """Runs the unittest cases of the calling script; 77 when all were skipped."""
    global CLI, ARGS
    argv = list(sys.argv if argv is None else argv)
    if len(argv) < 2:
        print("usage: SCRIPT DORVALE_CLI [ARGS...]", file=sys.stderr)
        return 2
    CLI = os.path.abspath(argv[1])
    ARGS = argv[2:]
    module = sys.modules["__main__"]
    suite = unittest.defaultTestLoader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(verbosity=2, stream=sys.stdout).run(suite)
    if not result.wasSuccessful():
        return 1
    ran = result.testsRun - len(result.skipped)
    if ran <= 0:
        reasons = sorted({reason for _, reason in result.skipped})
        print("SKIPPED: " + "; ".join(reasons))
        return SKIP
    return 0
