// Package quorix768 is Quorix_768, a hash with a 768-bit (96-byte) digest
// over messages of any bit length, through the C library quorix768 (found
// with pkg-config) and behind the standard library's hash.Hash.
//
// New returns a hash.Hash, so crypto/hmac, io.Copy and every library that
// takes a func() hash.Hash accept it. NewHMAC is the library's own HMAC: use
// it for MACs that match the C library and the other bindings. For keys of
// at most 64 bytes (the block) hmac.New(quorix768.New, key) gives the same
// MAC; for a longer key the library keeps the key's whole 96-byte digest as
// the padded key, while crypto/hmac puts it in a 64-byte pad.
//
// Bit-length messages: WriteBits appends a bit string, most significant bit
// first, a partial last byte left-aligned. Only the last update of a message
// may end inside a byte; after it, WriteBits returns an error for any
// further bits and Write panics.
//
// A hasher is not safe for use by several goroutines at once; separate
// hashers are.
package quorix768

/*
#cgo pkg-config: quorix768
#include <quorix/quorix768.h>

// quorix768_hash_many takes an array of message pointers.  Go code may not
// store Go pointers in C memory nor pass Go memory that holds Go pointers,
// so the array is built here from pointers passed one by one: up to eight,
// two rounds of the widest lanes the library has (four).
static int qx_hash_up_to_8(size_t count, const void *m0, const void *m1, const void *m2,
                           const void *m3, const void *m4, const void *m5, const void *m6,
                           const void *m7, const uint64_t *bits, unsigned char *digests) {
    const void *const messages[8] = {m0, m1, m2, m3, m4, m5, m6, m7};
    return quorix768_hash_many(count, messages, bits,
                               (unsigned char (*)[QUORIX768_DIGEST_BYTES])digests);
}
*/
import "C"

import (
	"errors"
	"hash"
	"unsafe"
)

// Size is the digest's length in bytes, BlockSize the block's (HMAC pads
// its key to it).
const (
	Size      = 96
	BlockSize = 64
)

// The errors of WriteBits; the hasher is then unchanged.
var (
	ErrBeyondData       = errors.New("quorix768: the bit count passes the end of the data")
	ErrAfterPartialByte = errors.New("quorix768: the message already ends inside a byte")
	ErrTooLong          = errors.New("quorix768: the message would pass 2^64 - 1 bits")
)

// bytesOf is the C view of a slice: nil for an empty one, which the
// library takes with a length of 0.
func bytesOf(p []byte) unsafe.Pointer {
	if len(p) == 0 {
		return nil
	}
	return unsafe.Pointer(&p[0])
}

// Hasher is one message being hashed: a plain value (336 bytes of C state,
// no C memory behind it). It is a hash.Hash, plus WriteBits and BitLen.
type Hasher struct {
	s C.quorix768_state
}

var _ hash.Hash = (*Hasher)(nil)

// NewHasher returns a Hasher of the empty message, on the library's default
// implementation (Implementation).
func NewHasher() *Hasher {
	h := new(Hasher)
	h.Reset()
	return h
}

// New returns a Hasher as a hash.Hash, the signature crypto/hmac.New takes.
func New() hash.Hash { return NewHasher() }

// Size returns 96.
func (h *Hasher) Size() int { return Size }

// BlockSize returns 64.
func (h *Hasher) BlockSize() int { return BlockSize }

// Reset starts the empty message again.
func (h *Hasher) Reset() { C.quorix768_init(&h.s) }

// Write appends p and never returns an error. It panics when the message
// already ends inside a byte (after WriteBits) and p is not empty, and when
// the message would pass 2^64 - 1 bits.
func (h *Hasher) Write(p []byte) (int, error) {
	if C.quorix768_update(&h.s, bytesOf(p), C.size_t(len(p))) != 0 {
		if h.BitLen()%8 != 0 {
			panic("quorix768: Write after the message ended inside a byte")
		}
		panic(ErrTooLong.Error())
	}
	return len(p), nil
}

// WriteBits appends the first bits bits of data, most significant bit
// first; the unused low bits of a partial last byte are ignored. A write of
// 0 bits is always taken.
func (h *Hasher) WriteBits(data []byte, bits uint64) error {
	need := bits / 8
	if bits%8 != 0 {
		need++
	}
	if need > uint64(len(data)) {
		return ErrBeyondData
	}
	if bits != 0 && h.BitLen()%8 != 0 {
		return ErrAfterPartialByte
	}
	if C.quorix768_update_bits(&h.s, bytesOf(data), C.uint64_t(bits)) != 0 {
		return ErrTooLong
	}
	return nil
}

// BitLen returns the length in bits of the message so far.
func (h *Hasher) BitLen() uint64 { return uint64(C.quorix768_bit_length(&h.s)) }

// Sum appends the digest of the message so far to b; the hasher is
// unchanged, so writing may go on.
func (h *Hasher) Sum(b []byte) []byte {
	var d [Size]byte
	C.quorix768_final(&h.s, (*C.uchar)(&d[0]))
	return append(b, d[:]...)
}

// Sum768 returns the digest of data, in one call to the library.
func Sum768(data []byte) [Size]byte {
	var d [Size]byte
	if C.quorix768_hash(bytesOf(data), C.size_t(len(data)), (*C.uchar)(&d[0])) != 0 {
		panic(ErrTooLong.Error())
	}
	return d
}

// HashMany returns the digests of many messages: item i is
// Sum768(messages[i]). Where the implementation has lanes, several messages
// run side by side, faster than one after the other.
func HashMany(messages [][]byte) [][Size]byte {
	digests := make([][Size]byte, len(messages))
	const group = 8
	for start := 0; start < len(messages); start += group {
		var p [group]unsafe.Pointer
		var bits [group]C.uint64_t
		n := len(messages) - start
		if n > group {
			n = group
		}
		for i := 0; i < n; i++ {
			m := messages[start+i]
			p[i] = bytesOf(m)
			bits[i] = C.uint64_t(uint64(len(m)) * 8)
		}
		if C.qx_hash_up_to_8(C.size_t(n), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7],
			&bits[0], (*C.uchar)(&digests[start][0])) != 0 {
			panic(ErrTooLong.Error())
		}
	}
	return digests
}

// hmacHasher is the library's HMAC: the keyed state and the MAC in progress,
// plain values both, so that Reset and Sum copy rather than key again.
type hmacHasher struct {
	keyed, s C.quorix768_hmac_state
}

// NewHMAC returns the library's HMAC under key, of any length (RFC 2104 with
// the 64-byte block and the 96-byte digest as the MAC; a key longer than the
// block is hashed and its whole digest is the padded key). Compare MACs with
// crypto/hmac.Equal.
func NewHMAC(key []byte) hash.Hash {
	h := new(hmacHasher)
	if C.quorix768_hmac_init(&h.keyed, bytesOf(key), C.size_t(len(key))) != 0 {
		panic("quorix768: a key longer than 2^61 bytes")
	}
	h.s = h.keyed
	return h
}

func (h *hmacHasher) Size() int      { return Size }
func (h *hmacHasher) BlockSize() int { return BlockSize }
func (h *hmacHasher) Reset()         { h.s = h.keyed }

func (h *hmacHasher) Write(p []byte) (int, error) {
	if C.quorix768_hmac_update(&h.s, bytesOf(p), C.size_t(len(p))) != 0 {
		panic(ErrTooLong.Error())
	}
	return len(p), nil
}

func (h *hmacHasher) Sum(b []byte) []byte {
	// The final wipes the state it is given: a copy, so that writing may go
	// on.
	c := h.s
	var mac [Size]byte
	C.quorix768_hmac_final(&c, (*C.uchar)(&mac[0]))
	return append(b, mac[:]...)
}

// Implementation returns the name of the implementation the library runs
// ("aesni", "vaes", "ct", ...).
func Implementation() string { return C.GoString(C.quorix768_implementation()) }

// LibraryVersion returns the C library's version, "MAJOR.MINOR.PATCH".
func LibraryVersion() string { return C.GoString(C.quorix768_version()) }
