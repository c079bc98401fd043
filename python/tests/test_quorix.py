"""The module quorix: known answers, streaming, copies, the buffer types it
takes and refuses, errors that leave the state alone, and threads."""
import array
import hashlib
import io
import mmap
import os
import pathlib
import random
import threading

import pytest

import quorix

DATA_DIR = pathlib.Path(os.environ.get(
    "QUORIX_TEST_DATA_DIR", pathlib.Path(__file__).resolve().parents[2] / "tests" / "data"))


def kat_records():
    """(bits, message, hex digest) of every record of the known-answer file."""
    records, fields = [], {}
    for line in (DATA_DIR / "quorix_768_kat.txt").read_text().splitlines():
        if line.startswith("#"):
            continue
        if not line.strip():
            fields = {}
            continue
        key, _, value = line.partition(" = ")
        fields[key] = value.strip()
        if key == "Dst":
            records.append((int(fields["Msg_Len"]), bytes.fromhex(fields["Msg"]), value.lower()))
    return records


def dump_records():
    """(bits, hex digest) of the digest dump's fixed messages (the test pattern)."""
    out = []
    for line in (DATA_DIR / "dump_expected.txt").read_text().splitlines():
        bits, digest = line.split()
        out.append((int(bits.removeprefix("bits=")), digest))
    return out


def pattern(nbytes):
    return bytes((131 * i + 17) % 256 for i in range(nbytes))


KATS = kat_records()
ABC = next(d for bits, msg, d in KATS if msg == b"abc")


def test_known_answer_files_are_read():
    assert len(KATS) >= 18 and any(bits % 8 for bits, _, _ in KATS)
    assert len(dump_records()) == 103


@pytest.mark.parametrize("bits,msg,expected", KATS,
                         ids=[f"record{i}-{b}bits" for i, (b, _, _) in enumerate(KATS)])
def test_known_answers(bits, msg, expected):
    h = quorix.quorix768()
    h.update_bits(msg, bits)
    assert h.hexdigest() == expected
    assert h.digest() == bytes.fromhex(expected)
    if bits % 8 == 0:
        assert quorix.quorix768(msg).hexdigest() == expected
    else:  # the whole bytes, then the rest as bits
        whole = bits // 8
        g = quorix.quorix768(msg[:whole])
        g.update_bits(msg[whole:], bits % 8)
        assert g.hexdigest() == expected


def test_dump_messages_of_every_length():
    longest = max(bits for bits, _ in dump_records())
    msg = pattern((longest + 7) // 8)
    for bits, expected in dump_records():
        h = quorix.quorix768()
        h.update_bits(msg, bits)
        assert h.hexdigest() == expected, f"{bits} bits"


def test_hashlib_interface():
    h = quorix.quorix768(b"abc")
    assert (h.name, h.digest_size, h.block_size) == ("quorix768", 96, 64)
    assert (quorix.quorix768.name, quorix.quorix768.digest_size) == ("quorix768", 96)
    assert h.hexdigest() == ABC and h.hexdigest() == h.digest().hex()
    assert quorix.quorix768(data=b"abc").hexdigest() == ABC
    assert quorix.quorix768(b"abc", usedforsecurity=False).hexdigest() == ABC
    assert h.update(b"") is None
    with pytest.raises(AttributeError):
        h.digest_size = 64
    assert isinstance(quorix.implementation(), str) and quorix.implementation()
    assert quorix.__version__.count(".") == 2


class BadTruth:
    def __bool__(self):
        raise ZeroDivisionError("no truth value")


# The constructor's arguments as hashlib's constructors take them: the
# message by position, as data= or as string= (one of these), and
# usedforsecurity by keyword, for its truth value.  (args, kwargs, what
# follows: the message hashed, or the error and the words it gives.)
CONSTRUCTOR_CASES = {
    "positional": ((b"abc",), {}, b"abc"),
    "nothing": ((), {}, b""),
    "data=": ((), {"data": b"abc"}, b"abc"),
    "string=": ((), {"string": b"abc"}, b"abc"),
    "string= bytearray": ((), {"string": bytearray(b"abc")}, b"abc"),
    "string= empty": ((), {"string": b""}, b""),
    "string= with usedforsecurity": ((), {"string": b"abc", "usedforsecurity": False}, b"abc"),
    "usedforsecurity alone": ((), {"usedforsecurity": False}, b""),
    **{f"usedforsecurity={v!r}": ((b"abc",), {"usedforsecurity": v}, b"abc")
       for v in (True, False, None, "no", 0, 1, [], 2.5)},
    "two positionals": ((b"abc", b"d"), {}, (TypeError, r"at most 1 positional argument \(2 given\)")),
    "usedforsecurity by position": ((b"abc", False), {}, (TypeError, "at most 1 positional")),
    "positional and string=": ((b"abc",), {"string": b"abc"},
                               (TypeError, r"given by name \('string'\) and position \(1\)")),
    "empty positional and string=": ((b"",), {"string": b"abc"}, (TypeError, "given by name")),
    "positional and data=": ((b"abc",), {"data": b"abc"}, (TypeError, r"given by name \('data'\)")),
    "data= and string=": ((), {"data": b"abc", "string": b"abc"}, (TypeError, "not both")),
    "string= str": ((), {"string": "abc"}, (TypeError, "Strings must be encoded")),
    "string= None": ((), {"string": None}, (TypeError, "buffer API")),
    "unknown keyword": ((b"abc",), {"usedforsecurty": False},
                        (TypeError, "'usedforsecurty' is an invalid keyword argument")),
    "usedforsecurity without a truth value": ((b"abc",), {"usedforsecurity": BadTruth()},
                                              (ZeroDivisionError, "no truth value")),
}


@pytest.mark.parametrize("args,kwargs,outcome", CONSTRUCTOR_CASES.values(),
                         ids=CONSTRUCTOR_CASES.keys())
def test_constructor_arguments_as_hashlib_takes_them(args, kwargs, outcome):
    if isinstance(outcome, bytes):
        assert quorix.quorix768(*args, **kwargs).digest() == quorix.quorix768(outcome).digest()
        return
    error, words = outcome
    with pytest.raises(error, match=words) as refused:
        quorix.quorix768(*args, **kwargs)
    assert "incompatible" not in str(refused.value)  # pybind11's list of overloads


@pytest.mark.parametrize("args,kwargs,outcome",
                         [c for c in CONSTRUCTOR_CASES.values() if "data" not in c[1]],
                         ids=[k for k, c in CONSTRUCTOR_CASES.items() if "data" not in c[1]])
def test_constructor_accepts_and_refuses_what_hashlib_does(args, kwargs, outcome):
    # hashlib's own constructors on this interpreter, given the same
    # arguments (their message keyword is string=, not data=).
    def outcome_of(constructor):
        try:
            constructor(*args, **kwargs)
        except Exception as e:  # the kind of refusal is what must agree
            return type(e)
        return None

    assert outcome_of(quorix.quorix768) == outcome_of(hashlib.sha512)
    assert (outcome_of(quorix.quorix768) is None) == isinstance(outcome, bytes)


def test_hashlib_file_digest(tmp_path):
    data = os.urandom(3 * 2**18 + 5)  # more than one of file_digest's reads
    path = tmp_path / "f"
    path.write_bytes(data)
    with open(path, "rb") as f:
        from_file = hashlib.file_digest(f, quorix.quorix768)
    assert from_file.hexdigest() == quorix.quorix768(data).hexdigest()
    assert hashlib.file_digest(io.BytesIO(b"abc"), quorix.quorix768).hexdigest() == ABC


def test_streaming_in_random_pieces_equals_one_shot():
    rng = random.Random(768)
    data = rng.randbytes(200_000)
    expected = quorix.quorix768(data).digest()
    for _ in range(20):
        h = quorix.quorix768()
        pos = 0
        while pos < len(data):
            # mostly short pieces around the block size, now and then a long one
            n = rng.choice([rng.randrange(0, 130), rng.randrange(0, 70_000)])
            h.update(data[pos:pos + n])
            pos += n
        assert h.digest() == expected


def test_streaming_ends_with_bits():
    msg = pattern(300)
    rng = random.Random(5)
    for bits in (1, 7, 513, 2047, 2399):
        one_shot = quorix.quorix768()
        one_shot.update_bits(msg, bits)
        split = rng.randrange(0, bits // 8 + 1)
        h = quorix.quorix768(msg[:split])
        h.update_bits(msg[split:], bits - 8 * split)
        assert h.digest() == one_shot.digest()


def test_digest_does_not_end_the_message():
    h = quorix.quorix768(b"ab")
    h.digest()
    h.update(b"c")
    assert h.hexdigest() == ABC


def test_copy_forks_the_state():
    h = quorix.quorix768(b"ab")
    c = h.copy()
    assert type(c) is quorix.quorix768
    h.update(b"c")
    assert c.digest() == quorix.quorix768(b"ab").digest()
    c.update(b"x")
    assert h.hexdigest() == ABC
    assert c.digest() == quorix.quorix768(b"abx").digest()
    # the copy inherits a message that ends inside a byte
    p = quorix.quorix768()
    p.update_bits(b"\xa0", 3)
    with pytest.raises(ValueError):
        p.copy().update(b"")


@pytest.fixture
def mapped(tmp_path):
    path = tmp_path / "m"
    path.write_bytes(b"abc")
    with open(path, "rb") as f, mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ) as m:
        yield m


ACCEPTED = {
    "bytes": lambda: b"abc",
    "bytearray": lambda: bytearray(b"abc"),
    "memoryview": lambda: memoryview(b"xabcx")[1:4],
    "array": lambda: array.array("B", b"abc"),
    "memoryview-cast": lambda: memoryview(array.array("B", b"abc")).cast("c"),
}


@pytest.mark.parametrize("make", ACCEPTED.values(), ids=ACCEPTED.keys())
def test_buffer_types_accepted(make):
    assert quorix.quorix768(make()).hexdigest() == ABC
    h = quorix.quorix768()
    h.update(make())
    assert h.hexdigest() == ABC


def test_mmap_accepted(mapped):
    assert quorix.quorix768(mapped).hexdigest() == ABC


def test_wide_and_multidimensional_arrays_are_hashed_as_their_bytes():
    wide = array.array("I", range(1000))
    assert quorix.quorix768(wide).digest() == quorix.quorix768(wide.tobytes()).digest()
    np = pytest.importorskip("numpy")
    grid = np.arange(24, dtype=np.uint16).reshape(4, 6)
    assert quorix.quorix768(grid).digest() == quorix.quorix768(grid.tobytes()).digest()


REFUSED = {
    "str": "abc",
    "int": 3,
    "None": None,
    "list": [97, 98, 99],
    "strided memoryview": memoryview(b"aXbXc")[::2],
}


@pytest.mark.parametrize("value", REFUSED.values(), ids=REFUSED.keys())
def test_non_buffers_refused_and_state_kept(value):
    with pytest.raises(TypeError):
        quorix.quorix768(value)
    h = quorix.quorix768(b"ab")
    with pytest.raises(TypeError):
        h.update(value)
    with pytest.raises(TypeError):
        h.update_bits(value, 8)
    h.update(b"c")
    assert h.hexdigest() == ABC


def test_non_contiguous_array_refused():
    np = pytest.importorskip("numpy")
    with pytest.raises(TypeError):
        quorix.quorix768(np.zeros((4, 4), dtype=np.uint8).T)


# A message that ends inside a byte, and calls that must be refused after it
# (or on any state) without changing it.
BAD_CALLS = {
    "update after partial byte": (True, lambda h: h.update(b"c"), ValueError),
    "empty update after partial byte": (True, lambda h: h.update(b""), ValueError),
    "large update after partial byte": (True, lambda h: h.update(bytes(1 << 20)), ValueError),
    "update_bits after partial byte": (True, lambda h: h.update_bits(b"\xff", 8), ValueError),
    "nbits past the data": (False, lambda h: h.update_bits(b"ab", 17), ValueError),
    "nbits past empty data": (False, lambda h: h.update_bits(b"", 1), ValueError),
    "negative nbits": (False, lambda h: h.update_bits(b"ab", -1), ValueError),
    "huge nbits": (False, lambda h: h.update_bits(b"ab", 2**80), ValueError),
    "float nbits": (False, lambda h: h.update_bits(b"ab", 8.0), TypeError),
    "str to update_bits": (False, lambda h: h.update_bits("ab", 8), TypeError),
}


@pytest.mark.parametrize("partial,call,error", BAD_CALLS.values(), ids=BAD_CALLS.keys())
def test_errors_leave_the_state_unchanged(partial, call, error):
    h = quorix.quorix768(b"ab")
    if partial:
        h.update_bits(b"\xa0", 3)
    before = h.digest()
    with pytest.raises(error):
        call(h)
    assert h.digest() == before
    if not partial:
        h.update(b"c")
        assert h.hexdigest() == ABC


# An object made by __new__ without __init__ holds no state: every method
# refuses it with TypeError (as hashlib's objects refuse misuse) instead of
# reading memory that was never set up.
UNINITIALISED_CALLS = {
    "update": lambda h: h.update(b"abc"),
    "update_bits": lambda h: h.update_bits(b"\xa0", 3),
    "digest": lambda h: h.digest(),
    "hexdigest": lambda h: h.hexdigest(),
    "copy": lambda h: h.copy(),
}


@pytest.mark.parametrize("call", UNINITIALISED_CALLS.values(), ids=UNINITIALISED_CALLS.keys())
def test_object_made_by_new_alone_is_refused(call):
    h = quorix.quorix768.__new__(quorix.quorix768)
    with pytest.raises(TypeError, match="not initialized"):
        call(h)
    with pytest.raises(TypeError):
        quorix.quorix768.update(object(), b"abc")
    assert quorix.quorix768(b"abc").hexdigest() == ABC


def test_update_bits_reads_only_the_bits_it_is_given():
    a, b = quorix.quorix768(), quorix.quorix768()
    a.update_bits(b"\xa0", 3)
    b.update_bits(b"\xbf\xff", 3)  # other low bits, and a byte past nbits
    assert a.digest() == b.digest()
    whole = quorix.quorix768()
    whole.update_bits(b"abcd", 24)  # whole bytes: further updates are fine
    whole.update(b"")
    assert whole.hexdigest() == ABC


def test_two_threads_hash_large_buffers_at_once():
    rng = random.Random(2)
    buffers = [rng.randbytes(6 << 20), rng.randbytes(6 << 20)]
    expected = [quorix.quorix768(b).digest() for b in buffers]
    results = [None, None]
    start = threading.Barrier(2)

    def work(i):
        start.wait()
        streamed = quorix.quorix768()
        view = memoryview(buffers[i])
        for pos in range(0, len(view), 1 << 20):
            streamed.update(view[pos:pos + (1 << 20)])
        one_shot = quorix.quorix768(buffers[i])
        results[i] = (streamed.digest(), one_shot.digest())

    threads = [threading.Thread(target=work, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [(d, d) for d in expected]


def test_threads_sharing_one_object_do_not_race():
    # Every thread appends the same chunk to one object while another keeps
    # copying it: whatever the interleaving, the message is k chunks, and
    # every copy sees a whole number of them.
    chunk = random.Random(3).randbytes(256 << 10)
    threads_n, per_thread = 4, 6
    total = threads_n * per_thread
    prefix = quorix.quorix768()
    after_k = [prefix.digest()]
    for _ in range(total):
        prefix.update(chunk)
        after_k.append(prefix.digest())

    shared = quorix.quorix768()
    copies, stop = [], threading.Event()

    def append():
        for _ in range(per_thread):
            shared.update(chunk)

    def copier():
        while not stop.is_set():
            copies.append(shared.copy().digest())

    watcher = threading.Thread(target=copier)
    watcher.start()
    workers = [threading.Thread(target=append) for _ in range(threads_n)]
    for t in workers:
        t.start()
    for t in workers:
        t.join()
    stop.set()
    watcher.join()
    assert shared.digest() == after_k[total]
    assert copies and set(copies) <= set(after_k)


def test_type_stub_matches_the_module():
    import ast
    from quorix import _quorix

    stub = ast.parse((pathlib.Path(_quorix.__file__).parent / "_quorix.pyi").read_text())

    def names(body):
        out = set()
        for node in body:
            if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
                out.add(node.name)
            elif isinstance(node, ast.AnnAssign):
                out.add(node.target.id)
        return out

    cls = next(n for n in stub.body if isinstance(n, ast.ClassDef) and n.name == "quorix768")
    public = {n for n in vars(_quorix) if not n.startswith("_")} | {"__version__"}
    assert names(stub.body) == public
    members = {n for n in vars(quorix.quorix768) if not n.startswith("_")} | {"__init__"}
    assert names(cls.body) == members
    assert (pathlib.Path(_quorix.__file__).parent / "py.typed").is_file()


# hash_many: lengths around the 64-byte block and the lane refills (empty,
# one byte, block edges, one long message among short ones), in counts from
# none to more than the widest lanes.
MANY_LENGTHS = [0, 1, 3, 55, 63, 64, 65, 127, 128, 129, 1000, 3 << 20, 0, 191, 192, 2, 4097]


@pytest.mark.parametrize("count", [0, 1, 2, 3, 4, 5, 8, len(MANY_LENGTHS)])
def test_hash_many_equals_one_message_at_a_time(count):
    rng = random.Random(count)
    buffers = [rng.randbytes(n) for n in MANY_LENGTHS[len(MANY_LENGTHS) - count:]]
    digests = quorix.hash_many(buffers)
    assert isinstance(digests, list)
    assert digests == [quorix.quorix768(b).digest() for b in buffers]
    assert all(type(d) is bytes and len(d) == 96 for d in digests)


def test_hash_many_takes_any_iterable_of_buffer_types(mapped):
    buffers = [make() for make in ACCEPTED.values()] + [mapped]
    assert quorix.hash_many(iter(buffers)) == [bytes.fromhex(ABC)] * len(buffers)
    assert quorix.hash_many(b for b in (b"abc", b"")) == [
        bytes.fromhex(ABC), quorix.quorix768().digest()]
    wide = array.array("I", range(1000))
    assert quorix.hash_many([wide]) == [quorix.quorix768(wide.tobytes()).digest()]


@pytest.mark.parametrize("value", REFUSED.values(), ids=REFUSED.keys())
def test_hash_many_refuses_non_buffers_among_good_ones(value):
    with pytest.raises(TypeError):
        quorix.hash_many([b"abc", value, bytes(1 << 20)])


@pytest.mark.parametrize("buffers", [b"abc", bytearray(b"abc"), "abc", 3, None],
                         ids=["bytes", "bytearray", "str", "int", "None"])
def test_hash_many_refuses_a_single_buffer_or_non_iterable(buffers):
    with pytest.raises(TypeError):
        quorix.hash_many(buffers)


def test_hash_many_refuses_non_contiguous_array():
    np = pytest.importorskip("numpy")
    with pytest.raises(TypeError):
        quorix.hash_many([b"", np.zeros((4, 4), dtype=np.uint8).T])


def test_hash_many_releases_the_gil_and_holds_the_buffers():
    # Another thread can run only while the GIL is released, and its resize
    # of a buffer being hashed fails only while the buffer is held: seeing
    # that failure shows both.  The resized buffer's own digest is not
    # checked: the resize may land between two calls.
    rng = random.Random(5)
    buffers = [rng.randbytes(8 << 20) for _ in range(4)]
    expected = [quorix.quorix768(b).digest() for b in buffers]
    victim = bytearray(16)
    done = threading.Event()
    refused = []

    def resize():
        while not done.is_set():
            try:
                victim.append(0)
                victim.pop()
            except BufferError:
                refused.append(True)
                return

    worker = threading.Thread(target=resize)
    worker.start()
    try:
        for _ in range(20):
            assert quorix.hash_many(buffers + [victim])[:4] == expected
            if refused:
                break
    finally:
        done.set()
        worker.join()
    assert refused
