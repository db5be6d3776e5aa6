#!/usr/bin/env python3
"""Checks a profile backup archive with Python's own zipfile module, apart
from the program that wrote it.

    check_backup.py ARCHIVE EXPECTED

EXPECTED is a text file with one line per entry, in archive order:
"NAME<TAB>PATH" where PATH is the file on disk the entry must equal, or
"NAME<TAB>-" for a generated text, which must use CR LF line ends only.
Exit status 0 when everything holds, 1 with the reasons otherwise.
"""
import sys
import zipfile


def main(archive, expected_list):
    problems = []
    expected = []
    with open(expected_list, encoding="utf-8") as f:
        for line in f:
            name, _, path = line.rstrip("\n").partition("\t")
            expected.append((name, path))
    with zipfile.ZipFile(archive) as z:
        bad = z.testzip()
        if bad is not None:
            problems.append("CRC or data error in %s" % bad)
        infos = z.infolist()
        names = [i.filename for i in infos]
        if names != [n for n, _ in expected]:
            problems.append("entries %r, expected %r" % (names, [n for n, _ in expected]))
        for info in infos:
            if info.compress_type != zipfile.ZIP_DEFLATED:
                problems.append("%s is not deflated" % info.filename)
            if not info.flag_bits & 0x800:
                problems.append("%s lacks the UTF-8 name flag" % info.filename)
            if "\\" in info.filename:
                problems.append("%s has a backslash" % info.filename)
        for name, path in expected:
            if name not in names:
                continue
            data = z.read(name)
            if path == "-":
                if b"\n" in data.replace(b"\r\n", b""):
                    problems.append("%s has a line end without CR" % name)
                try:
                    data.decode("utf-8")
                except UnicodeDecodeError:
                    problems.append("%s is not UTF-8" % name)
            else:
                with open(path, "rb") as f:
                    if f.read() != data:
                        problems.append("%s differs from %s" % (name, path))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
