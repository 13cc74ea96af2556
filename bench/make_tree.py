#!/usr/bin/env python3
# make_tree.py DIR COUNT: COUNT files in folders of 100 under DIR, of 1 KB to
# 80 KB (40 KB on average), a third pseudo-random bytes and the rest text of
# random words, so that gzip packs the whole to about 70 %: a tree
# like a source release with its binaries.  The same tree for the same COUNT.
import os
import random
import sys

out, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(27)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 9))) for _ in range(5000)]
text = ' '.join(rng.choice(words) for _ in range(800000)).encode()
noise = rng.randbytes(8 << 20)
for i in range(count):
    folder = os.path.join(out, 'part%03d' % (i // 100))
    if i % 100 == 0:
        os.makedirs(folder, exist_ok=True)
    size = rng.randint(1000, 80000)
    binary = size // 3
    at, nat = rng.randrange(len(text) - size), rng.randrange(len(noise) - binary)
    with open(os.path.join(folder, 'file%05d.%s' % (i, rng.choice(['c', 'h', 'txt', 'o']))), 'wb') as f:
        f.write(text[at:at + size - binary])
        f.write(noise[nat:nat + binary])
