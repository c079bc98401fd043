from collections.abc import Iterable
from typing import ClassVar, final

from _typeshed import ReadableBuffer

__version__: str

def implementation() -> str:
    """The name of the implementation in use ("aesni", "ref", ...)."""

def hmac_digest(key: ReadableBuffer, msg: ReadableBuffer, /) -> bytes:
    """The 96-byte HMAC of msg under key, as hmac.new(key, msg, quorix768).digest()."""

def hash_many(buffers: Iterable[ReadableBuffer], /) -> list[bytes]:
    """The 96-byte digests of the messages, in order, several hashed side by side."""

@final
class quorix768:
    name: ClassVar[str]
    digest_size: ClassVar[int]
    block_size: ClassVar[int]
    def __init__(
        self, data: ReadableBuffer = b"", *, usedforsecurity: object = True, string: ReadableBuffer = ...
    ) -> None:
        """The message comes as data or as string (hashlib's name), never both;
        usedforsecurity is read for its truth value and changes nothing."""
    def update(self, data: ReadableBuffer, /) -> None:
        """Appends the bytes of data."""
    def update_bits(self, data: ReadableBuffer, nbits: int, /) -> None:
        """Appends the first nbits bits of data, most significant bit first."""
    def digest(self) -> bytes:
        """The 96-byte digest of the message so far."""
    def hexdigest(self) -> str:
        """The digest of the message so far as 192 lower-case hexadecimal digits."""
    def copy(self) -> quorix768:
        """An independent copy: both go on from the message so far."""
