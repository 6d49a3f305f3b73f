#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Checks the native libraries inside a zip archive (an APK, an AAR, a
symbols zip) against the folder they were packaged from:

    native_entries.py --archive FILE --libs DIR [--under PATH] [--stored] [--align N]

DIR holds <abi>/<name>.so. The archive's entries PATH/<abi>/<name>.so
(PATH is "lib" for an APK, "jni" for an AAR, empty for a symbols zip) must be
exactly those files, byte for byte. --stored: each such entry is stored,
not compressed (method 0), as Android maps it from the APK in place.
--align N: the entry's data, which starts after its local file header and
that header's name and extra field, begins at an offset that is a multiple
of N in the archive. Prints one line per check; exits 1 if any failed, 2 on
bad arguments.
"""
import argparse
import os
import struct
import sys
import zipfile
import zlib

LOCAL_HEADER = struct.Struct("<4sHHHHHIIIHH")
LOCAL_HEADER_SIGNATURE = b"PK\x03\x04"


def data_offset(raw, info):
    """Where the entry's data starts: the central directory gives the local
    header's offset, whose own name and extra lengths may differ from the
    central directory's (zipalign pads the local extra field only)."""
    raw.seek(info.header_offset)
    header = raw.read(LOCAL_HEADER.size)
    if len(header) != LOCAL_HEADER.size:
        return None
    fields = LOCAL_HEADER.unpack(header)
    if fields[0] != LOCAL_HEADER_SIGNATURE:
        return None
    name_length, extra_length = fields[9], fields[10]
    return info.header_offset + LOCAL_HEADER.size + name_length + extra_length


def libraries_in(folder):
    found = {}
    for abi in sorted(os.listdir(folder)):
        abi_dir = os.path.join(folder, abi)
        if not os.path.isdir(abi_dir):
            continue
        for name in sorted(os.listdir(abi_dir)):
            if name.endswith(".so"):
                found[f"{abi}/{name}"] = os.path.join(abi_dir, name)
    return found


def check(archive, libs, under, stored, align):
    failures = []

    def fail(message):
        failures.append(message)
        print(f"FAIL: {message}", file=sys.stderr)

    expected = libraries_in(libs)
    if not expected:
        print(f"FAIL: no <abi>/*.so in {libs}", file=sys.stderr)
        return 1
    prefix = f"{under.strip('/')}/" if under.strip("/") else ""
    try:
        zf = zipfile.ZipFile(archive)
    except (OSError, zipfile.BadZipFile) as error:
        print(f"FAIL: {archive} is not a readable zip archive: {error}", file=sys.stderr)
        return 1
    with zf, open(archive, "rb") as raw:
        entries = {}
        for info in zf.infolist():
            name = info.filename
            if not name.startswith(prefix) or not name.endswith(".so"):
                continue
            parts = name[len(prefix):].split("/")
            if len(parts) == 2:
                entries["/".join(parts)] = info
            else:
                fail(f"{name}: a native library outside {prefix}<abi>/")
        for key in sorted(set(expected) - set(entries)):
            fail(f"{prefix}{key}: missing from {archive}")
        for key in sorted(set(entries) - set(expected)):
            fail(f"{prefix}{key}: in {archive} but not in {libs}")
        for key in sorted(set(expected) & set(entries)):
            info = entries[key]
            name = info.filename
            try:
                data = zf.read(info)
            except (zipfile.BadZipFile, zlib.error, OSError) as error:
                fail(f"{name}: unreadable ({error})")
                continue
            with open(expected[key], "rb") as f:
                wanted = f.read()
            if data != wanted:
                fail(f"{name}: its {len(data)} bytes differ from {expected[key]} ({len(wanted)} bytes)")
                continue
            notes = [f"equals {expected[key]}"]
            if stored:
                if info.compress_type != zipfile.ZIP_STORED:
                    fail(f"{name}: compressed (method {info.compress_type}), not stored")
                    continue
                notes.append("stored")
            if align:
                offset = data_offset(raw, info)
                if offset is None:
                    fail(f"{name}: no local file header at offset {info.header_offset}")
                    continue
                if offset % align:
                    fail(f"{name}: data at offset {offset}, {offset % align} past a multiple of {align}")
                    continue
                notes.append(f"data at {offset} = {offset // align} x {align}")
            print(f"ok: {name}: {', '.join(notes)}")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--archive", required=True)
    parser.add_argument("--libs", required=True, help="folder of <abi>/<name>.so")
    parser.add_argument("--under", default="", help="folder of the ABI folders inside the archive")
    parser.add_argument("--stored", action="store_true", help="the libraries must be stored")
    parser.add_argument("--align", type=int, default=0, help="alignment of the libraries' data")
    args = parser.parse_args()
    if args.align < 0:
        parser.error("--align needs a positive number")
    if not os.path.isdir(args.libs):
        parser.error(f"{args.libs} is not a folder")
    sys.exit(check(args.archive, args.libs, args.under, args.stored, args.align))


if __name__ == "__main__":
    main()
