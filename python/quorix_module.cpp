// The extension quorix._quorix: Quorix_768 as a hash object that behaves like
// hashlib's, over the library's C API and nothing below it.
//
// Buffers go straight from the buffer protocol to quorix768_update, never
// through a copy.  Updates of hashlib's threshold and more run with the GIL
// released, under the object's own lock, so threads hash in parallel and two
// threads sharing one object cannot tear its state.
#include <pybind11/pybind11.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "quorix/quorix768.h"

namespace py = pybind11;

namespace {

// hashlib's threshold: below it, giving up and retaking the GIL costs more
// than the hashing it would let run in parallel.
constexpr Py_ssize_t kReleaseGilBytes = 2048;

// A C-contiguous view of an object with the buffer protocol, released on
// every way out.  What hashlib refuses with TypeError is refused here with
// the same messages.  A buffer that is not contiguous is refused with
// TypeError too (hashlib raises BufferError): there is no byte string to
// hash without picking a copy order for the caller.
class Bytes {
public:
    explicit Bytes(py::handle obj) {
        if (PyUnicode_Check(obj.ptr()))
            throw py::type_error("Strings must be encoded before hashing");
        if (!PyObject_CheckBuffer(obj.ptr()))
            throw py::type_error("object supporting the buffer API required");
        // Asked for with strides, so that every exporter describes its
        // layout instead of refusing in words of its own.
        if (PyObject_GetBuffer(obj.ptr(), &view_, PyBUF_FULL_RO) != 0)
            throw py::error_already_set();
        if (!PyBuffer_IsContiguous(&view_, 'C')) {
            PyBuffer_Release(&view_);
            throw py::type_error("a C-contiguous buffer is required");
        }
    }
    ~Bytes() { PyBuffer_Release(&view_); }
    Bytes(const Bytes &) = delete;
    Bytes &operator=(const Bytes &) = delete;

    const void *data() const { return view_.buf; }
    Py_ssize_t size() const { return view_.len; }

private:
    Py_buffer view_;
};

class Hash {
public:
    Hash() { quorix768_init(&state_); }
    ~Hash() { quorix768_wipe(&state_); }  // nothing of the message stays behind
    Hash(const Hash &) = delete;
    Hash &operator=(const Hash &) = delete;

    // The copy gets the state, not the lock: each object has its own.
    std::unique_ptr<Hash> copy() {
        auto twin = std::make_unique<Hash>();
        Locked hold(lock_);
        twin->state_ = state_;
        twin->ended_inside_byte_ = ended_inside_byte_;
        return twin;
    }

    void update(py::handle data) {
        const Bytes bytes(data);
        append(bytes.data(), static_cast<uint64_t>(bytes.size()) * 8, bytes.size(), false);
    }

    void update_bits(py::handle data, py::handle nbits_object) {
        const Bytes bytes(data);
        const py::int_ index = py::reinterpret_steal<py::int_>(PyNumber_Index(nbits_object.ptr()));
        if (!index) throw py::error_already_set();
        int overflow = 0;
        const long long nbits = PyLong_AsLongLongAndOverflow(index.ptr(), &overflow);
        if (nbits == -1 && PyErr_Occurred()) throw py::error_already_set();
        if (overflow != 0 || nbits < 0 || nbits / 8 + (nbits % 8 != 0) > bytes.size())
            throw py::value_error("nbits must be between 0 and 8 * len(data)");
        const auto bits = static_cast<uint64_t>(nbits);
        append(bytes.data(), bits, static_cast<Py_ssize_t>(bits / 8 + (bits % 8 != 0)), true);
    }

    py::bytes digest() {
        char d[QUORIX768_DIGEST_BYTES];
        final(d);
        return py::bytes(d, sizeof d);
    }

    py::str hexdigest() {
        char d[QUORIX768_DIGEST_BYTES];
        final(d);
        PyObject *hex = PyUnicode_New(2 * sizeof d, 127);
        if (hex == nullptr) throw py::error_already_set();
        static constexpr char kDigits[] = "0123456789abcdef";
        Py_UCS1 *out = PyUnicode_1BYTE_DATA(hex);
        for (unsigned char c : d) {
            *out++ = kDigits[c >> 4];
            *out++ = kDigits[c & 15];
        }
        return py::reinterpret_steal<py::str>(hex);
    }

private:
    // Holds the object's lock.  A thread never waits for it while holding
    // the GIL: the holder may be a thread that needs the GIL back before it
    // can let go.
    class Locked {
    public:
        explicit Locked(std::mutex &m) : m_(m) {
            if (!m_.try_lock()) {
                py::gil_scoped_release nogil;
                m_.lock();
            }
        }
        ~Locked() { m_.unlock(); }
        Locked(const Locked &) = delete;
        Locked &operator=(const Locked &) = delete;

    private:
        std::mutex &m_;
    };

    // Appends `bits` bits read from `bytes` bytes of `data`; the checks and
    // the update happen under the lock, so a refused update changes nothing.
    void append(const void *data, uint64_t bits, Py_ssize_t bytes, bool as_bits) {
        enum { kDone, kAfterPartialByte, kTooLong } outcome = kDone;
        auto run = [&] {
            if (ended_inside_byte_) {
                outcome = kAfterPartialByte;
            } else if ((as_bits
                            ? quorix768_update_bits(&state_, data, bits)
                            : quorix768_update(&state_, data, static_cast<size_t>(bytes))) != 0) {
                // A partial byte is caught above (even before an empty
                // update, which the library would take), so this can only
                // be a total past 2^64 - 1 bits.
                outcome = kTooLong;
            } else {
                ended_inside_byte_ = bits % 8 != 0;
            }
        };
        if (bytes >= kReleaseGilBytes) {
            // The view stays exported meanwhile, so its memory cannot move.
            py::gil_scoped_release nogil;
            std::lock_guard<std::mutex> hold(lock_);
            run();
        } else {
            Locked hold(lock_);
            run();
        }
        if (outcome == kAfterPartialByte)
            throw py::value_error(
                "the message already ends inside a byte: no update may follow update_bits with "
                "nbits not a multiple of 8");
        if (outcome == kTooLong) throw py::value_error("the message would exceed 2**64 - 1 bits");
    }

    void final(char *d) {
        Locked hold(lock_);
        // Refused only for a null pointer, which neither of these is.
        if (quorix768_final(&state_, reinterpret_cast<unsigned char *>(d)) != 0)
            throw py::value_error("the digest could not be computed");
    }

    quorix768_state state_;
    bool ended_inside_byte_ = false;
    std::mutex lock_;
};

// HMAC in one call through the library's quorix768_hmac: the same MAC as
// hmac.new(key, msg, quorix768), by a construction of its own.
py::bytes hmac_digest(py::handle key_object, py::handle msg_object) {
    const Bytes key(key_object), msg(msg_object);
    unsigned char mac[QUORIX768_DIGEST_BYTES];
    int status;
    if (msg.size() >= kReleaseGilBytes) {
        py::gil_scoped_release nogil;  // the views stay exported meanwhile
        status = quorix768_hmac(key.data(), static_cast<size_t>(key.size()), msg.data(),
                                static_cast<size_t>(msg.size()), mac);
    } else {
        status = quorix768_hmac(key.data(), static_cast<size_t>(key.size()), msg.data(),
                                static_cast<size_t>(msg.size()), mac);
    }
    if (status != 0) throw py::value_error("the message is too long for HMAC");
    return py::bytes(reinterpret_cast<const char *>(mac), sizeof mac);
}

// The digests of many messages through the library's lanes, which run
// several messages side by side where the processor has room for them.
// Every buffer is taken (and every refusal raised) before any hashing; the
// views stay exported while the GIL is released, so their memory cannot move.
py::list hash_many(py::handle buffers) {
    if (PyUnicode_Check(buffers.ptr()) || PyObject_CheckBuffer(buffers.ptr()))
        throw py::type_error("hash_many() takes an iterable of buffers, not a single buffer");
    std::vector<std::unique_ptr<Bytes>> views;
    for (py::handle item : py::iter(buffers)) views.push_back(std::make_unique<Bytes>(item));
    const std::size_t count = views.size();
    std::vector<const void *> messages(count);
    std::vector<uint64_t> bits(count);
    uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        messages[i] = views[i]->data();
        bits[i] = static_cast<uint64_t>(views[i]->size()) * 8;
        total += static_cast<uint64_t>(views[i]->size());
    }
    std::vector<std::array<unsigned char, QUORIX768_DIGEST_BYTES>> digests(count);
    auto *out = reinterpret_cast<unsigned char(*)[QUORIX768_DIGEST_BYTES]>(digests.data());
    int status;
    if (total >= static_cast<uint64_t>(kReleaseGilBytes)) {
        py::gil_scoped_release nogil;
        status = quorix768_hash_many(count, messages.data(), bits.data(), out);
    } else {
        status = quorix768_hash_many(count, messages.data(), bits.data(), out);
    }
    // A buffer's length in bits always fits: only a broken library refuses.
    if (status != 0) throw py::value_error("the messages could not be hashed");
    py::list result(count);
    for (std::size_t i = 0; i < count; ++i)
        result[i] =
            py::bytes(reinterpret_cast<const char *>(digests[i].data()), QUORIX768_DIGEST_BYTES);
    return result;
}

// The constructor's arguments, read as hashlib's constructors read theirs:
// the message positionally or as `data`, or as `string` (hashlib's older
// name for it), but by one of these only; `usedforsecurity`, by keyword
// only, is taken by its truth value (True, False, None, 'no', 0, ...) and
// changes nothing, since this hash has no mode that is not for security.
// Every refusal is a TypeError in hashlib's words rather than pybind11's
// list of overloads.
py::object message_argument(const py::args &args, const py::kwargs &kwargs) {
    if (args.size() > 1)
        throw py::type_error("quorix768() takes at most 1 positional argument (" +
                             std::to_string(args.size()) + " given)");
    py::object message;
    bool named = false;
    if (args.size() == 1) message = args[0];
    for (const auto &[key_handle, value] : kwargs) {
        const std::string key = py::str(key_handle);
        if (key == "usedforsecurity") {
            if (PyObject_IsTrue(value.ptr()) < 0) throw py::error_already_set();
            continue;
        }
        if (key != "data" && key != "string")
            throw py::type_error("'" + key + "' is an invalid keyword argument for quorix768()");
        if (args.size() == 1)
            throw py::type_error("argument for quorix768() given by name ('" + key +
                                 "') and position (1)");
        if (named) throw py::type_error("quorix768() takes 'data' or 'string', not both");
        named = true;
        message = py::reinterpret_borrow<py::object>(value);
    }
    return message;
}

}  // namespace

// An object made by quorix768.__new__ alone, never initialised, holds no
// Hash: pybind11 would hand its methods memory that was never constructed.
// Every method takes `self` as it is and refuses such an object as hashlib
// refuses misuse, with TypeError.
Hash &initialised(py::handle self) {
    if (!py::isinstance<Hash>(self)) throw py::type_error("a quorix768 object is required");
    const py::detail::value_and_holder v_h =
        reinterpret_cast<py::detail::instance *>(self.ptr())->get_value_and_holder();
    if (!v_h.holder_constructed())
        throw py::type_error(
            "quorix768 object is not initialized: create it with quorix768(), not __new__");
    return *v_h.value_ptr<Hash>();
}

PYBIND11_MODULE(_quorix, m) {
    m.doc() = "Quorix_768 with the interface of hashlib's hashes (the extension behind quorix).";
    m.attr("__version__") = quorix768_version();
    m.def(
        "implementation", [] { return quorix768_implementation(); },
        "The name of the implementation in use (the fastest this processor runs, or the one\n"
        "named by the environment variable QUORIX768_IMPL when the processor can run it).");

    m.def("hmac_digest", &hmac_digest, py::arg("key"), py::arg("msg"), py::pos_only(),
          "The 96-byte HMAC of msg under key over Quorix_768, computed by the C library; the\n"
          "same as hmac.new(key, msg, quorix768).digest().  A key longer than the 64-byte block\n"
          "is hashed first and its 96-byte digest used as it is, as the hmac module does.");

    m.def("hash_many", &hash_many, py::arg("buffers"), py::pos_only(),
          "The 96-byte digests of many messages, in their order: a list whose item i is\n"
          "quorix768(buffers[i]).digest().  buffers is any iterable of C-contiguous objects\n"
          "with the buffer protocol.  Where the processor has room for it, several messages\n"
          "are hashed side by side, faster than one after the other.  From 2 KiB in all, the\n"
          "GIL is released while they are hashed.");

    py::class_<Hash> cls(m, "quorix768",
                         R"(quorix768(data=b"", *, usedforsecurity=True)

A Quorix_768 hash object, used like hashlib's: update() appends bytes from any
C-contiguous object with the buffer protocol, digest() and hexdigest() give
the 96-byte digest of everything so far without ending the message, copy()
forks it.  update_bits() appends a bit string (most significant bit first;
a partial last byte is left-aligned); once the message ends inside a byte,
every further update raises ValueError.  As in hashlib, the first message may
be given as string= instead, and usedforsecurity is read for its truth value
and changes nothing.)");
    cls.attr("__module__") = "quorix";
    cls.attr("name") = "quorix768";
    cls.attr("digest_size") = QUORIX768_DIGEST_BYTES;
    cls.attr("block_size") = QUORIX768_BLOCK_BYTES;
    cls.def(py::init([](const py::args &args, const py::kwargs &kwargs) {
        const py::object message = message_argument(args, kwargs);
        auto h = std::make_unique<Hash>();
        if (message) h->update(message);
        return h;
    }));
    cls.def(
        "update", [](py::handle self, py::handle data) { initialised(self).update(data); },
        py::arg("data"), py::pos_only(),
        "Appends the bytes of data (bytes, bytearray, memoryview, mmap, a C-contiguous array).");
    cls.def(
        "update_bits",
        [](py::handle self, py::handle data, py::handle nbits) {
            initialised(self).update_bits(data, nbits);
        },
        py::arg("data"), py::arg("nbits"), py::pos_only(),
        "Appends the first nbits bits of data, most significant bit first.  If nbits is not a\n"
        "multiple of 8, the message ends there: every later update raises ValueError.");
    cls.def(
        "digest", [](py::handle self) { return initialised(self).digest(); },
        "The 96-byte digest of the message so far.");
    cls.def(
        "hexdigest", [](py::handle self) { return initialised(self).hexdigest(); },
        "The digest of the message so far as 192 lower-case hexadecimal digits.");
    cls.def(
        "copy", [](py::handle self) { return initialised(self).copy(); },
        "An independent copy of this object: both go on from the message so far.");
}
