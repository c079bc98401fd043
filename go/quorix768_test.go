package quorix768_test

import (
	"bytes"
	"encoding/hex"
	"errors"
	"hash"
	"io"
	"math/rand"
	"os"
	"os/exec"
	"path/filepath"
	"strings"
	"sync"
	"testing"

	"quorix768"
)

// writeInPieces writes msg to h in pieces of random sizes (empty ones,
// pieces within a block and pieces of many blocks).
func writeInPieces(h hash.Hash, msg []byte, rng *rand.Rand) {
	for len(msg) > 0 {
		n := rng.Intn(200)
		if n > len(msg) {
			n = len(msg)
		}
		h.Write(msg[:n])
		msg = msg[n:]
	}
}

func TestStreamingInRandomPieces(t *testing.T) {
	msg := pattern(5000)
	whole := quorix768.Sum768(msg)
	wholeMAC := quorix768.NewHMAC([]byte("k"))
	wholeMAC.Write(msg)
	for seed := int64(0); seed < 20; seed++ {
		rng := rand.New(rand.NewSource(seed))
		h := quorix768.New()
		writeInPieces(h, msg, rng)
		if !bytes.Equal(h.Sum(nil), whole[:]) {
			t.Errorf("seed %d: hash", seed)
		}
		mac := quorix768.NewHMAC([]byte("k"))
		writeInPieces(mac, msg, rng)
		if !bytes.Equal(mac.Sum(nil), wholeMAC.Sum(nil)) {
			t.Errorf("seed %d: HMAC", seed)
		}
	}
}

func TestSumLeavesTheStateAndResetStartsOver(t *testing.T) {
	digest := func(s string) []byte { d := quorix768.Sum768([]byte(s)); return d[:] }
	mac := func(s string) []byte {
		m := quorix768.NewHMAC([]byte("key"))
		m.Write([]byte(s))
		return m.Sum(nil)
	}
	for _, c := range []struct {
		name string
		h    hash.Hash
		want func(string) []byte
	}{
		{"hash", quorix768.New(), digest},
		{"HMAC", quorix768.NewHMAC([]byte("key")), mac},
	} {
		c.h.Write([]byte("ab"))
		first := c.h.Sum(nil)
		prefix := []byte("prefix")
		appended := c.h.Sum(prefix[:len(prefix):len(prefix)])
		if !bytes.Equal(first, c.want("ab")) || !bytes.Equal(appended, append([]byte("prefix"), first...)) {
			t.Errorf("%s: Sum of \"ab\"", c.name)
		}
		c.h.Write([]byte("c"))
		if !bytes.Equal(c.h.Sum(nil), c.want("abc")) {
			t.Errorf("%s: writing after Sum", c.name)
		}
		c.h.Reset()
		c.h.Write([]byte("xyz"))
		if !bytes.Equal(c.h.Sum(nil), c.want("xyz")) {
			t.Errorf("%s: after Reset", c.name)
		}
		if c.h.Size() != 96 || c.h.BlockSize() != 64 {
			t.Errorf("%s: Size %d, BlockSize %d", c.name, c.h.Size(), c.h.BlockSize())
		}
	}
}

func TestBitLengthRules(t *testing.T) {
	sum := func(h *quorix768.Hasher) string { return hex.EncodeToString(h.Sum(nil)) }
	of := func(data []byte, bits uint64) string {
		h := quorix768.NewHasher()
		if err := h.WriteBits(data, bits); err != nil {
			t.Fatal(err)
		}
		return sum(h)
	}
	// The unused low bits of a partial byte are ignored.
	if of([]byte{0xa0}, 3) != of([]byte{0xbf}, 3) || of([]byte{0xa0}, 3) == of([]byte{0xa0}, 4) {
		t.Error("the bits of a partial byte")
	}
	if abc := quorix768.Sum768([]byte("abc")); of([]byte("abc"), 24) != hex.EncodeToString(abc[:]) {
		t.Error("24 bits of \"abc\"")
	}

	for _, c := range []struct {
		partialFirst bool
		data         []byte
		bits         uint64
		err          error
	}{
		{false, []byte{0xff}, 9, quorix768.ErrBeyondData},
		{false, nil, 1, quorix768.ErrBeyondData},
		{false, []byte("abcd"), ^uint64(0), quorix768.ErrBeyondData},
		{true, []byte{0xff}, 1, quorix768.ErrAfterPartialByte},
		{true, []byte{0xff, 0xff}, 16, quorix768.ErrAfterPartialByte},
		{true, nil, 0, nil}, // 0 bits are always taken
	} {
		h := quorix768.NewHasher()
		if c.partialFirst {
			if err := h.WriteBits([]byte{0xa0}, 3); err != nil {
				t.Fatal(err)
			}
		}
		before, bits := sum(h), h.BitLen()
		if err := h.WriteBits(c.data, c.bits); !errors.Is(err, c.err) {
			t.Errorf("%d bits of %x: %v, want %v", c.bits, c.data, err, c.err)
		}
		if sum(h) != before || h.BitLen() != bits {
			t.Errorf("%d bits of %x changed the state", c.bits, c.data)
		}
	}
}

func TestWriteAfterAPartialBytePanicsAndLeavesTheState(t *testing.T) {
	h := quorix768.NewHasher()
	if err := h.WriteBits([]byte{0xa0}, 3); err != nil {
		t.Fatal(err)
	}
	before := h.Sum(nil)
	if n, err := h.Write(nil); n != 0 || err != nil {
		t.Errorf("an empty Write: %d, %v", n, err)
	}
	func() {
		defer func() {
			if r := recover(); r == nil || !strings.Contains(r.(string), "ended inside a byte") {
				t.Errorf("recovered %v", r)
			}
		}()
		h.Write([]byte("x"))
	}()
	if !bytes.Equal(h.Sum(nil), before) || h.BitLen() != 3 {
		t.Error("the refused Write changed the state")
	}
}

// io.Copy from a file gives quorix768sum's digest of it.
func TestIOCopyOfAFileMatchesQuorix768sum(t *testing.T) {
	sum := os.Getenv("QUORIX768SUM")
	if sum == "" {
		t.Skip("QUORIX768SUM names no quorix768sum to compare with")
	}
	path := filepath.Join(t.TempDir(), "file")
	if err := os.WriteFile(path, pattern(1<<20+17), 0o600); err != nil {
		t.Fatal(err)
	}
	f, err := os.Open(path)
	if err != nil {
		t.Fatal(err)
	}
	defer f.Close()
	h := quorix768.New()
	if n, err := io.Copy(h, f); err != nil || n != 1<<20+17 {
		t.Fatalf("io.Copy: %d bytes, %v", n, err)
	}
	out, err := exec.Command(sum, path).Output()
	if err != nil {
		t.Fatalf("%s %s: %v", sum, path, err)
	}
	fields := strings.Fields(string(out))
	if len(fields) != 2 || fields[0] != hex.EncodeToString(h.Sum(nil)) {
		t.Errorf("quorix768sum printed %q, the hasher %x", out, h.Sum(nil))
	}
}

// Hashers on several goroutines at once (the race detector runs this).
func TestConcurrentHashers(t *testing.T) {
	var wg sync.WaitGroup
	for g := 0; g < 8; g++ {
		wg.Add(1)
		go func(g int) {
			defer wg.Done()
			rng := rand.New(rand.NewSource(int64(g)))
			for i := 0; i < 20; i++ {
				msg := pattern(rng.Intn(3000))
				want := quorix768.Sum768(msg)
				h := quorix768.New()
				writeInPieces(h, msg, rng)
				if !bytes.Equal(h.Sum(nil), want[:]) {
					t.Errorf("goroutine %d, message %d", g, i)
				}
				many := quorix768.HashMany([][]byte{msg, msg[:len(msg)/2]})
				if many[0] != want {
					t.Errorf("goroutine %d, HashMany %d", g, i)
				}
			}
		}(g)
	}
	wg.Wait()
}
