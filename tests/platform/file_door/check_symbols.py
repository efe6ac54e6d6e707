#!/usr/bin/env python3
"""The door held by the linker: every file the program writes, renames or
removes goes through src/platform/fs, so no object of the program outside
that folder may reference a function of the system, the C and C++ libraries,
Qt or a library the program opens on demand that writes, renames, removes or
opens a file. The check reads what each built object references (nm), not the
sources, so no way of spelling a call goes around it.

    check_symbols.py --nm NM --objects LIST...
        Fails, naming each object and symbol, when an object of the program
        outside src/platform/fs references such a function (LIST files hold
        one object path a line).
    check_symbols.py --nm NM --expect-roads LIST --expect-none LIST
        Checks the check: every kind of road is found in the first objects,
        and nothing in the second.

What the check cannot see, and so does not hold:
- a file written by another program that the program starts (QProcess,
  which also runs the office program and the print command; a shell
  command): the roads that start a program by a shell (popen, system,
  QProcess::execute, QProcess::startDetached) are refused, QProcess::start
  is not;
- a file that SQLite makes from SQL text (VACUUM INTO, ATTACH DATABASE) on a
  connection the program opened: held instead by the connection, which
  attaches a file only through its own attach (a joint transaction's files,
  the map layers' store), never from SQL text
  (DoorRoads.NoSqlTextMakesOrOpensAnotherFileThroughAConnection);
- a file a library is told to write by an option value (libcurl's cookie
  jar): what the option names is data, not a reference;
- a function looked up by a name made at run time (the on-demand loader is
  handed names; a name of a file-writing function held as a literal is
  refused, one built from pieces is not);
- a descriptor that the door hands out and that a caller writes through
  (openExistingFile for writing, the remembered login's stream); a device
  handed out for reading refuses to be opened again for writing
  (DoorRoads.ADeviceHandedOutForReadingCannotBeOpenedAgainForWriting);
- a path handed to the door's own functions that take one (KeptFolder::at
  with make, openDatabaseFile): the door follows such a path as the user
  named it, and only the program's own files inside it are held.
"""

import argparse
import os
import re
import struct
import subprocess
import sys

# Functions that write, rename, remove or open a file (an opening cannot be
# told from the object whether it writes), by the demangled name an object
# references.
C_FUNCTIONS = """
    rename renameat renameat2 unlink unlinkat remove rmdir mkdir mkdirat mkfifo mkfifoat mknod mknodat
    link linkat symlink symlinkat truncate truncate64 ftruncate ftruncate64 creat creat64
    open open64 openat openat64 __open_2 __open64_2 __openat_2 __openat64_2
    fopen fopen64 freopen freopen64 tmpfile tmpfile64 tmpnam tempnam
    mkstemp mkstemp64 mkstemps mkstemps64 mkostemp mkostemp64 mkostemps mkostemps64 mkdtemp
    chmod fchmod fchmodat lchmod chown fchown lchown fchownat
    utime utimes utimensat futimens futimes lutimes
    fallocate fallocate64 posix_fallocate posix_fallocate64 copy_file_range open_by_handle_at
    sqlite3_open sqlite3_open_v2 sqlite3_open16
    popen system syscall bind
    setxattr lsetxattr fsetxattr removexattr lremovexattr fremovexattr
""".split()

ROADS = [
    ("the system's and C library's file calls", re.compile(r"^(%s)$" % "|".join(map(re.escape, C_FUNCTIONS)))),
    ("Qt's file calls", re.compile(
        r"^QFile::(open|remove|rename|copy|link|moveToTrash|resize|setPermissions|setFileTime)\(")),
    ("Qt's file device calls", re.compile(r"^QFileDevice::(setPermissions|resize|setFileTime)\(")),
    ("Qt's folder calls", re.compile(r"^QDir::(mkdir|mkpath|rmdir|rmpath|remove|rename|removeRecursively)\(")),
    ("Qt's writing file classes",
     re.compile(r"^(QSaveFile|QTemporaryFile|QTemporaryDir|QLockFile|QSettings|QImageWriter|QTextDocumentWriter|"
                r"QPdfWriter)::")),
    ("Qt's saves to a file", re.compile(
        r"^(QImage::save|QPixmap::save|QPicture::save|QPrinter::setOutputFileName|"
        r"QProcess::setStandardOutputFile|QProcess::setStandardErrorFile|QProcess::execute|"
        r"QProcess::startDetached)\(")),
    ("the C++ library's file streams and file system", re.compile(
        r"^(std::basic_ofstream<|std::basic_fstream<|std::basic_filebuf<.*>::open\(|std::__basic_file<.*>::open\(|"
        r"std::filesystem::(__cxx11::)?(remove|remove_all|rename|create_directory|create_directories|"
        r"create_hard_link|create_symlink|create_directory_symlink|copy|copy_file|copy_symlink|resize_file|"
        r"permissions|last_write_time)\()")),
    ("the XML library's file save", re.compile(r"^pugi::xml_document::save_file\(")),
]

# Functions of libraries opened on demand (looked up by name at run time,
# platform/lib/OnDemand.h): found as the names an object carries, as are
# the file-writing functions above in an object that looks functions up by
# name (a lookup of "fopen").
ON_DEMAND = """
    zip_open zip_fdopen zip_source_file zip_source_file_create zip_source_filep zip_source_filep_create
    g_mime_stream_fs_open g_mime_stream_file_open g_mime_stream_fs_new_for_path g_mime_stream_file_new_for_path
    g_file_set_contents g_fopen g_open g_creat g_rename g_remove g_unlink g_rmdir g_mkdir g_mkdir_with_parents
    g_mkstemp g_file_open_tmp g_mkdtemp g_dir_make_tmp
""".split()
ON_DEMAND_ROAD = "a library's file calls, named for an opening on demand"

# The one door.
DOOR = "src/platform/fs/"


def source_of(obj):
    """The source an object was built from, relative to the source root."""
    m = re.search(r"/CMakeFiles/[^/]+\.dir/(.*)\.o(bj)?$", obj)
    return os.path.normpath(m.group(1)) if m else obj


def undefined_symbols(nm, objects):
    """{object: [demangled symbol, ...]} of what each object references."""
    out = {o: [] for o in objects}
    for i in range(0, len(objects), 200):
        chunk = objects[i:i + 200]
        run = subprocess.run([nm, "-A", "-C", "--undefined-only"] + chunk, capture_output=True, text=True)
        if run.returncode != 0:
            sys.exit("nm failed: " + run.stderr.strip())
        for line in run.stdout.splitlines():
            m = re.match(r"^(.*?\.o(?:bj)?):\s+U (.+)$", line)
            if m and m.group(1) in out:
                out[m.group(1)].append(m.group(2).strip())
    return out


def rodata_strings(path):
    """The names a 64-bit ELF object carries in its read-only data."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"\x7fELF" or data[4] != 2:
        return set()
    endian = "<" if data[5] == 1 else ">"
    shoff, = struct.unpack_from(endian + "Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from(endian + "HHH", data, 0x3A)
    sections = []
    for i in range(shnum):
        name, _type, _flags, _addr, offset, size = struct.unpack_from(endian + "IIQQQQ", data, shoff + i * shentsize)
        sections.append((name, offset, size))
    names_at = sections[shstrndx][1]
    found = set()
    for name, offset, size in sections:
        end = data.index(b"\0", names_at + name)
        if not data[names_at + name:end].startswith(b".rodata"):
            continue
        for word in data[offset:offset + size].split(b"\0"):
            if re.fullmatch(rb"[A-Za-z_][A-Za-z0-9_]*", word):
                found.add(word.decode())
    return found


def roads_of(nm, objects):
    """[(object, road, symbol)] for every reference of a road."""
    found = []
    for obj, symbols in undefined_symbols(nm, objects).items():
        for sym in symbols:
            for road, pattern in ROADS:
                if pattern.search(sym):
                    found.append((obj, road, sym))
                    break
        # The file-writing functions' names count in an object that looks
        # functions up by name; elsewhere they are words ("rename").
        looks_up = any(sym == "dlsym" or sym.startswith("tavo::ondemand::function(") for sym in symbols)
        names = set(ON_DEMAND) | (set(C_FUNCTIONS) if looks_up else set())
        for name in sorted(rodata_strings(obj) & names):
            found.append((obj, ON_DEMAND_ROAD, name))
    return found


def read_lists(lists):
    objects = []
    for path in lists:
        with open(path) as f:
            objects += [line.strip() for line in f if line.strip()]
    return objects


def check_program(nm, lists):
    objects = read_lists(lists)
    missing = [o for o in objects if not os.path.exists(o)]
    if missing:
        sys.exit("These objects are not built (build the program first):\n  " + "\n  ".join(missing[:20]))
    if len(objects) < 100:
        sys.exit("Only %d objects were given: the program's objects were not found." % len(objects))
    bad = []
    for obj, road, sym in roads_of(nm, objects):
        src = source_of(obj)
        if src.startswith(DOOR):
            continue
        bad.append("%s: %s (%s)" % (src, sym, road))
    if bad:
        print("These objects reference functions that write, rename, remove or open files outside "
              "platform/fs. Go through platform/fs (KeptFolder, KeptTemporary, OwnMark, KeptWorkFolder, KeptLock, "
              "readFile, openForReading, openToRead):")
        print("\n".join(sorted(set(bad))))
    if bad:
        return 1
    print("%d objects checked; none outside platform/fs references a file-writing function." % len(objects))
    return 0


def check_the_check(nm, roads, harmless):
    found = roads_of(nm, roads)
    kinds = {road for _, road, _ in found}
    ok = True
    for road, _ in ROADS + [(ON_DEMAND_ROAD, None)]:
        if road not in kinds:
            print("Not found in the objects made to take each road: " + road)
            ok = False
    wrong = roads_of(nm, harmless)
    for obj, road, sym in wrong:
        print("Taken for a road, though it writes nothing: %s (%s)" % (sym, road))
        ok = False
    if ok:
        print("Each of %d kinds of road was found (%d references); the harmless calls were not taken for one."
              % (len(ROADS) + 1, len(found)))
    return 0 if ok else 1


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--nm", default="nm")
    p.add_argument("--objects", nargs="*", default=[], help="files listing the program's objects")
    p.add_argument("--expect-roads", nargs="*", default=[], help="files listing objects that take every road")
    p.add_argument("--expect-none", nargs="*", default=[], help="files listing objects that take none")
    a = p.parse_args()
    if a.expect_roads or a.expect_none:
        return check_the_check(a.nm, read_lists(a.expect_roads), read_lists(a.expect_none))
    return check_program(a.nm, a.objects)


if __name__ == "__main__":
    sys.exit(main())
