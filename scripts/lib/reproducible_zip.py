#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Writes a zip archive of every file under a folder, the same bytes from the
same files whatever the clock, umask, file owner or directory order:

    reproducible_zip.py --from DIR --out ARCHIVE

Entries are the files' paths relative to DIR with '/' separators, in byte
order of the path; a folder gets an entry of its own ('name/', mode 0755,
stored) only when it is empty, as an AAR's res/ is. Every file entry is
dated 1980-01-01 00:00 (the earliest date a zip can hold), marked as written
on Unix with mode 0644, and deflated at level 9; nothing else of the file
system goes in. The
archive is written next to ARCHIVE and renamed into place, so ARCHIVE is
either the old file or the whole new one.

Deflate output depends on the zlib version: one machine's runs agree byte for
byte; another zlib may compress differently (the contents still agree).
"""
import argparse
import os
import sys
import tempfile
import zipfile

FIXED_DATE = (1980, 1, 1, 0, 0, 0)
UNIX = 3
REGULAR_FILE_0644 = 0o100644
DIRECTORY_0755 = 0o040755


def files_under(folder):
    found = []
    for parent, dirs, files in os.walk(folder):
        dirs.sort()
        if parent != folder and not dirs and not files:
            found.append(os.path.relpath(parent, folder).replace(os.sep, "/") + "/")
        for name in files:
            path = os.path.join(parent, name)
            if not os.path.isfile(path) or os.path.islink(path):
                raise SystemExit(f"reproducible_zip.py: {path} is not a regular file")
            found.append(os.path.relpath(path, folder).replace(os.sep, "/"))
    return sorted(found, key=lambda name: name.encode())


def write_archive(folder, archive):
    names = files_under(folder)
    if not names:
        raise SystemExit(f"reproducible_zip.py: no files under {folder}")
    out_dir = os.path.dirname(os.path.abspath(archive))
    handle, scratch = tempfile.mkstemp(dir=out_dir, prefix=".zip-")
    try:
        with os.fdopen(handle, "wb") as raw, zipfile.ZipFile(raw, "w") as zf:
            for name in names:
                info = zipfile.ZipInfo(name, date_time=FIXED_DATE)
                info.create_system = UNIX
                if name.endswith("/"):
                    info.external_attr = DIRECTORY_0755 << 16 | 0x10  # and the MS-DOS folder bit
                    zf.writestr(info, b"")
                    continue
                info.external_attr = REGULAR_FILE_0644 << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                with open(os.path.join(folder, name), "rb") as f:
                    zf.writestr(info, f.read(), compresslevel=9)
        os.chmod(scratch, 0o644)
        os.replace(scratch, archive)
    except BaseException:
        os.unlink(scratch)
        raise


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--from", dest="folder", required=True, help="folder whose files go in")
    parser.add_argument("--out", required=True, help="archive to write")
    args = parser.parse_args()
    if not os.path.isdir(args.folder):
        sys.exit(f"reproducible_zip.py: {args.folder} is not a folder")
    write_archive(args.folder, args.out)


if __name__ == "__main__":
    main()
