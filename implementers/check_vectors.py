#!/usr/bin/env python3
"""How an implementation checks itself against quorix768_vectors.json.

This one checks the package's Python module `quorix`; a port replaces the two
functions `hash_bits` and `hmac` with calls of its own code.  Usage:

    check_vectors.py [VECTORS.json]

Prints one line per failing case and a summary; exit status 0 when every case
passes, 1 otherwise.
"""
import hmac as std_hmac
import json
import pathlib
import sys

import quorix


def hash_bits(message: bytes, bits: int) -> bytes:
    """The digest of the first `bits` bits of `message`, most significant first."""
    h = quorix.quorix768()
    h.update_bits(message, bits)
    return h.digest()


def hmac(key: bytes, message: bytes) -> bytes:
    return quorix.hmac_digest(key, message)


def pattern(byte_count: int) -> bytes:
    """The dump pattern: byte i = (131 * i + 17) mod 256."""
    return bytes((131 * i + 17) % 256 for i in range(byte_count))


def message_of(case: dict) -> bytes:
    bits = case["bits"]
    if "msg_hex" in case:
        return bytes.fromhex(case["msg_hex"])
    m = bytearray(pattern((bits + 7) // 8))
    if bits % 8:
        m[-1] &= (0xFF << (8 - bits % 8)) & 0xFF
    return bytes(m)


def main() -> int:
    path = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).with_name("quorix768_vectors.json"))
    vectors = json.loads(path.read_text())
    failures = 0
    for case in vectors["hash"]:
        got = hash_bits(message_of(case), case["bits"]).hex()
        if not std_hmac.compare_digest(got, case["digest"]):
            failures += 1
            print(f"{case['id']}: digest {got}, expected {case['digest']} ({case['comment']})")
    for case in vectors["hmac"]:
        got = hmac(bytes.fromhex(case["key_hex"]), bytes.fromhex(case["msg_hex"])).hex()
        if not std_hmac.compare_digest(got, case["mac"]):
            failures += 1
            print(f"{case['id']}: mac {got}, expected {case['mac']} ({case['comment']})")
    total = len(vectors["hash"]) + len(vectors["hmac"])
    print(f"{path.name}: {total - failures} of {total} cases pass")
    return 0 if failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
