#!/usr/bin/env python3
"""Writes the seed inputs of the fuzz targets into entry_point/ and transform/.

Each seed names one case the input layout can express (see the comments at
the top of fuzz_entry_point.cpp and fuzz_transform.cpp); the fuzzers grow
their own corpus from these in a scratch folder.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def pixels(count):
    # Distinct words with every byte position varying.
    return b"".join(struct.pack("<I", (i * 0x9E3779B1 + 0x01234567) & 0xFFFFFFFF) for i in range(count))


def u16(value):
    return struct.pack("<H", value)


def u32(value):
    return struct.pack("<I", value & 0xFFFFFFFF)


# getInfo, lock, unlock status selectors: 0x00 success, 0x05 -> 1,
# 0x02 -> -1, 0x0A -> -3, 0x03 + word -> any value.
OK, POSITIVE, MINUS_ONE, MINUS_THREE = b"\x00", b"\x05", b"\x02", b"\x0a"
# Success with another answer: getInfo writing no record; the lock giving a
# null address, or writing none.
NO_RECORD, NULL_ADDRESS, NO_ADDRESS = b"\x04", b"\x04", b"\x08"
RGBA = b"\x00"
SMALL_RASTER, MEDIUM_RASTER, LARGE_RASTER = u16(0), u16(0x4D31), u16(0x4C47)


def byte_size(value):
    return b"\x01" + bytes([value])


def half_size(value):
    return b"\x02" + u16(value)


def word_size(value):
    return b"\x03" + u32(value)


PACKED = b"\x00"


def padded(extra_words):
    return b"\x01" + bytes([extra_words - 1])


def short_by(words):
    return b"\x02" + bytes([words - 1])


UNALIGNED_PLUS_ONE = b"\x03"


def entry(get_info, lock, unlock, fmt, width, stride, height, raster, count):
    return get_info + lock + unlock + fmt + width + stride + height + raster + pixels(count)


ENTRY_POINT = {
    "packed_7x5": entry(OK, OK, OK, RGBA, byte_size(7), PACKED, byte_size(5), SMALL_RASTER, 35),
    "padded_5x4_stride_8_words": entry(OK, OK, OK, RGBA, byte_size(5), padded(3), byte_size(4), SMALL_RASTER, 32),
    "positive_statuses": entry(POSITIVE, POSITIVE, MINUS_ONE, RGBA, byte_size(3), PACKED, byte_size(2),
                               SMALL_RASTER, 6),
    "stride_one_word_short": entry(OK, OK, OK, RGBA, byte_size(6), short_by(1), byte_size(3), SMALL_RASTER, 15),
    "stride_not_whole_words": entry(OK, OK, OK, RGBA, byte_size(4), UNALIGNED_PLUS_ONE, byte_size(2),
                                    SMALL_RASTER, 9),
    "format_rgb_565": entry(OK, OK, OK, b"\x04", byte_size(8), PACKED, byte_size(2), SMALL_RASTER, 16),
    "format_unknown": entry(OK, OK, OK, b"\x09" + u32(0x7FFFFFFF), byte_size(2), PACKED, byte_size(2),
                            SMALL_RASTER, 4),
    "get_info_fails": entry(MINUS_ONE, OK, OK, RGBA, byte_size(2), PACKED, byte_size(2), SMALL_RASTER, 4),
    "lock_fails": entry(OK, MINUS_THREE, OK, RGBA, byte_size(2), PACKED, byte_size(2), SMALL_RASTER, 4),
    "lock_fails_lowest_status": entry(OK, b"\x03" + u32(-2**31), OK, RGBA, byte_size(2), PACKED, byte_size(2),
                                      SMALL_RASTER, 4),
    # 4 x 0x40000000 wraps to 0 in the 32-bit stride field.
    "huge_width_wrapped_stride": entry(OK, OK, OK, RGBA, word_size(0x40000000), PACKED, byte_size(1),
                                       SMALL_RASTER, 4),
    "huge_height_tiny_rows": entry(OK, OK, OK, RGBA, byte_size(1), short_by(1), word_size(0xFFFFFFFE),
                                   SMALL_RASTER, 4),
    "get_info_writes_no_record": entry(NO_RECORD, OK, OK, RGBA, byte_size(7), PACKED, byte_size(5), SMALL_RASTER, 35),
    "lock_gives_null_address": entry(OK, NULL_ADDRESS, OK, RGBA, byte_size(7), PACKED, byte_size(5), SMALL_RASTER,
                                     35),
    "lock_writes_no_address": entry(OK, NO_ADDRESS, OK, RGBA, byte_size(5), padded(1), byte_size(3), SMALL_RASTER,
                                    18),
    "zero_width_stride_16_null_address": entry(OK, NULL_ADDRESS, OK, RGBA, byte_size(0), padded(4), byte_size(4),
                                               SMALL_RASTER, 16),
    "wide_512x30": entry(OK, OK, OK, RGBA, half_size(512), PACKED, byte_size(30), MEDIUM_RASTER, 64),
    "padded_1000x250": entry(OK, OK, OK, RGBA, half_size(1000), padded(24), byte_size(250), LARGE_RASTER, 64),
}

# Runs that end exactly at the guard page 0-3 words past a whole number of
# each kernel's block (4 words: SSE2, SSSE3; 8: AVX2; 16: AVX-512; 24: the
# dot-product loop and ARMv7's NEON loop; 32: arm64's NEON loop), so that a
# main loop reading or writing a block ahead faults at once.
BLOCK_LENGTHS = sorted({2 * block + extra for block in (4, 8, 16, 24, 32) for extra in range(4)})
for length in BLOCK_LENGTHS:
    ENTRY_POINT["row_of_%d_ending_at_guard" % length] = entry(OK, OK, OK, RGBA, byte_size(length), PACKED,
                                                              byte_size(1), SMALL_RASTER, length)


def transform(placement, limit, width, height, count):
    return bytes([placement]) + u16(limit) + u16(width) + bytes([height]) + pixels(count)


END_AT_GUARD = 0x80
TRANSFORM = {
    "rows_7x3_page_start": transform(0, 0, 7, 3, 21),
    "one_word_at_offset_63": transform(63, 0, 1, 1, 1),
    "odd_run_ending_at_guard": transform(END_AT_GUARD, 0, 17, 1, 17),
    "empty": transform(0, 0, 0, 9, 0),
    "4096_words_ending_at_guard": transform(END_AT_GUARD | 5, 0x4D31, 4096, 1, 64),
    "65535_words_at_offset_1": transform(1, 0x4C47, 65535, 1, 64),
}
for length in BLOCK_LENGTHS:
    TRANSFORM["run_of_%d_ending_at_guard" % length] = transform(END_AT_GUARD, 0, length, 1, length)


def write(folder, seeds):
    path = os.path.join(HERE, folder)
    os.makedirs(path, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(path, name), "wb") as seed:
            seed.write(data)


if __name__ == "__main__":
    write("entry_point", ENTRY_POINT)
    write("transform", TRANSFORM)
