"""HMAC over Quorix_768: the C library's quorix768_hmac (through
quorix.hmac_digest) against Python's own hmac module over quorix.quorix768,
two constructions that share only the hash, for keys around the 64-byte
block and beyond it (hashed, then used at 96 bytes), messages around it, and
Python's hmac object fed in uneven pieces."""
import hmac
import random

import pytest

import quorix

KEY_LENGTHS = [0, 1, 63, 64, 65, 95, 96, 97, 200]
MSG_LENGTHS = [0, 1, 31, 32, 63, 64, 65, 127, 1000, 5000]


def data(n, seed):
    return random.Random(seed).randbytes(n)


@pytest.mark.parametrize("key_len", KEY_LENGTHS)
def test_library_agrees_with_the_hmac_module(key_len):
    key = data(key_len, key_len)
    for msg_len in MSG_LENGTHS:
        msg = data(msg_len, 1000 + msg_len)
        expected = hmac.new(key, msg, quorix.quorix768).digest()
        assert len(expected) == 96
        assert quorix.hmac_digest(key, msg) == expected, (key_len, msg_len)
        assert hmac.digest(key, msg, quorix.quorix768) == expected


@pytest.mark.parametrize("key_len", KEY_LENGTHS)
def test_streaming_in_uneven_pieces(key_len):
    key = data(key_len, 7 + key_len)
    msg = data(70_000, 8)  # past the size where the GIL is released
    rng = random.Random(key_len)
    h = hmac.new(key, digestmod=quorix.quorix768)
    at = 0
    while at < len(msg):
        piece = rng.choice([1, 2, 63, 64, 65, 100, 4095, 9000])
        h.update(msg[at:at + piece])
        at += piece
    assert h.digest() == quorix.hmac_digest(key, msg)
    assert h.copy().hexdigest() == quorix.hmac_digest(key, msg).hex()


def test_buffer_types_and_refusals():
    key, msg = b"key", b"The quick brown fox jumps over the lazy dog"
    expected = quorix.hmac_digest(key, msg)
    assert quorix.hmac_digest(bytearray(key), memoryview(msg)) == expected
    assert quorix.hmac_digest(memoryview(b"xkey")[1:], bytearray(msg)) == expected
    assert quorix.hmac_digest(key, msg + b"!") != expected
    assert quorix.hmac_digest(b"kez", msg) != expected
    with pytest.raises(TypeError):
        quorix.hmac_digest("key", msg)
    with pytest.raises(TypeError):
        quorix.hmac_digest(key, "text")
    with pytest.raises(TypeError):
        quorix.hmac_digest(key)


def test_a_long_key_is_hashed_and_used_whole():
    # The 96-byte digest of a long key is longer than the block: it is used as
    # it is, so it is neither the same key as the long one (it would be hashed
    # again) nor cut to the block.
    long_key, msg = data(100, 1), b"message"
    hashed = quorix.quorix768(long_key).digest()
    mac = quorix.hmac_digest(long_key, msg)
    assert mac != quorix.hmac_digest(hashed, msg)
    assert mac != quorix.hmac_digest(hashed[:64], msg)
    ipad = bytes(b ^ 0x36 for b in hashed)
    opad = bytes(b ^ 0x5C for b in hashed)
    inner = quorix.quorix768(ipad + msg).digest()
    assert mac == quorix.quorix768(opad + inner).digest()
