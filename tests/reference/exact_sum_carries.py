#!/usr/bin/env python3
"""Merged exact sums whose words are all ones in the same place, so that a
carry coming into such a word must pass through it. The sums' layout: bit k
is worth 2^(k - 1074), in words of 64 bits. Each sum is a list of doubles,
added exactly here as fractions; the merged value is then rounded once to a
double (Python's int division is correctly rounded, ties to even).

Usage: exact_sum_carries.py   prints each case's merged value in hex.
"""
from fractions import Fraction

BIT_ZERO_EXPONENT = -1074


def bit(position):
    return Fraction(2) ** (position + BIT_ZERO_EXPONENT)


def ones_in_word(word):
    # (2^53 - 1) above bit 11 and (2^11 - 1) below: two doubles, 64 ones.
    return [(2**53 - 1) * bit(64 * word + 11), (2**11 - 1) * bit(64 * word)]


def top_of_word(word):
    return [bit(64 * word + 63)]


def ones_in_words(first, last):
    return [v for word in range(first, last + 1) for v in ones_in_word(word)]


CASES = {
    "integers 2^14 to 2^77": (ones_in_word(17) + top_of_word(16),) * 2,
    "subnormals": (ones_in_word(1) + top_of_word(0),) * 2,
    "three full words, carried unevenly": (
        ones_in_words(20, 22) + top_of_word(19),
        ones_in_words(20, 22) + top_of_word(19) + [bit(64 * 19 + 5), bit(64 * 23 + 10)],
    ),
    "near the largest double": (ones_in_word(31) + top_of_word(30),) * 2,
}


def main():
    for name, (first, second) in CASES.items():
        for value in first + second:
            assert float(value) == value, "each term must be one double"
        exact = sum(first) + sum(second)
        print(f"{name}: {float(exact).hex()}")


if __name__ == "__main__":
    main()
