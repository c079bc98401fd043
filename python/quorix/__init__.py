"""Quorix_768, a hash with a 768-bit digest over messages of any bit length,
with the interface of hashlib's hashes.

    >>> import quorix
    >>> quorix.quorix768(b"abc").hexdigest()[:16]
    '5ffb9474967637af'

quorix768 works wherever hashlib's constructors do, hashlib.file_digest
included; update_bits() appends a message that does not end on a byte.
HMAC: hmac.new(key, msg, quorix.quorix768), or hmac_digest(key, msg) in one
call through the C library (the same MAC).
Many messages at once: hash_many(buffers) gives their digests, hashing
several side by side where the processor has room for it.

    >>> quorix.hash_many([b"abc", b""])[0] == quorix.quorix768(b"abc").digest()
    True
"""
from ._quorix import __version__, hash_many, hmac_digest, implementation, quorix768

__all__ = ["hash_many", "hmac_digest", "implementation", "quorix768"]
