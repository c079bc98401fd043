"""Quorix_768, a hash with a 768-bit digest over messages of any bit length,
with the interface of hashlib's hashes.

    >>> import quorix
    >>> quorix.quorix768(b"abc").hexdigest()[:16]
    '5ffb9474967637af'

quorix768 works wherever hashlib's constructors do, hashlib.file_digest
included; update_bits() appends a message that does not end on a byte.
"""
from ._quorix import __version__, implementation, quorix768

__all__ = ["implementation", "quorix768"]
