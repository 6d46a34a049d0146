#!/usr/bin/env python3
"""Centres of a few Philox media, computed apart from the engine.

Philox4x32-10 is written here from its published description (Salmon et al.,
"Parallel random numbers: as easy as 1, 2, 3", SC 2011) and checked against
Random123's known-answer vectors; the mapping from counter to coordinates is
the one the README documents. Prints the centres the engine's test expects,
as exact hexadecimal doubles.
"""

MASK = 0xFFFFFFFF
MULTIPLIERS = (0xD2511F53, 0xCD9E8D57)
WEYL = (0x9E3779B9, 0xBB67AE85)


def philox4x32_10(counter, key):
    c = list(counter)
    k = list(key)
    for round_number in range(10):
        if round_number > 0:
            k = [(k[0] + WEYL[0]) & MASK, (k[1] + WEYL[1]) & MASK]
        p0 = MULTIPLIERS[0] * c[0]
        p1 = MULTIPLIERS[1] * c[2]
        c = [(p1 >> 32) ^ c[1] ^ k[0], p1 & MASK, (p0 >> 32) ^ c[3] ^ k[1], p0 & MASK]
    return c


KNOWN_ANSWERS = [
    ((0, 0, 0, 0), (0, 0), (0x6627E8D5, 0xE169C58D, 0xBC57AC4C, 0x9B00DBD8)),
    ((MASK, MASK, MASK, MASK), (MASK, MASK), (0x408F276D, 0x41C83B0E, 0xA20BC7C6, 0x6D5451FD)),
    ((0x243F6A88, 0x85A308D3, 0x13198A2E, 0x03707344), (0xA4093822, 0x299F31D0),
     (0xD16CFE09, 0x94FDCCEB, 0x5001E420, 0x24126EA1)),
]


def centres(count, sizes, seed, path):
    key = (seed & MASK, seed >> 32)
    draws = []
    block = 0
    while len(draws) < 3 * count:
        words = philox4x32_10((block & MASK, block >> 32, path & MASK, path >> 32), key)
        for half in range(2):
            bits = (words[2 * half + 1] << 32) | words[2 * half]
            draws.append(float(bits >> 11) * 2.0**-53)  # both exact, as in the engine
        block += 1
    return [tuple(draws[3 * i + axis] * sizes[axis] for axis in range(3)) for i in range(count)]


def main():
    for counter, key, expected in KNOWN_ANSWERS:
        assert tuple(philox4x32_10(counter, key)) == expected, counter
    sizes = (30.0, 70.0, 50.0)
    for seed, path in [(0, 0), (0, 1), (12345, 0), (12345, 2**40 + 3)]:
        print(f"seed {seed} path {path}:")
        for centre in centres(3, sizes, seed, path):
            print("  {" + ", ".join(value.hex() for value in centre) + "},")


if __name__ == "__main__":
    main()
