#!/usr/bin/env python3
"""Writes char_class_table.inc: the ranges of code points that are not one
plain cell wide on a terminal, from Python's Unicode database.

Run from this folder: python3 make_char_class.py > char_class_table.inc
"""
import unicodedata

HIDDEN = {"Cc", "Cf", "Zl", "Zp", "Cs", "Co", "Cn"}


def char_class(cp):
    c = chr(cp)
    cat = unicodedata.category(c)
    # The joiner and the variation selectors belong to the character before.
    if cat in ("Mn", "Me") or cp == 0x200D:
        return "Combining"
    if cat in HIDDEN:
        return "Hidden"
    if unicodedata.east_asian_width(c) in ("W", "F"):
        return "Wide"
    return None


ranges = []
for cp in range(0x110000):
    k = char_class(cp)
    if k is None:
        continue
    if ranges and ranges[-1][2] == k and ranges[-1][1] == cp - 1:
        ranges[-1][1] = cp
    else:
        ranges.append([cp, cp, k])

print("// Made by make_char_class.py from Unicode %s; do not edit." % unicodedata.unidata_version)
for first, last, k in ranges:
    print("{0x%05X, 0x%05X, CharClass::%s}," % (first, last, k))
