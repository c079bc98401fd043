package quorix768_test

import (
	"crypto/sha512"
	"fmt"
	"hash"
	"testing"

	"quorix768"
)

// Quorix_768 against crypto/sha512 on 64-byte and 64 KiB messages, in one
// call and through hash.Hash (New, Write, Sum: three calls into the C
// library per message). The contenders of a size run one after the other;
// repeat whole runs (-count or separate runs) and compare medians.
func BenchmarkHash(b *testing.B) {
	for _, size := range []int{64, 64 << 10} {
		msg := pattern(size)
		oneShot := map[string]func(){
			"Sum768": func() { quorix768.Sum768(msg) },
			"Sum512": func() { sha512.Sum512(msg) },
		}
		streaming := map[string]func() hash.Hash{
			"New/quorix768": quorix768.New,
			"New/sha512":    sha512.New,
		}
		for _, name := range []string{"Sum768", "Sum512"} {
			f := oneShot[name]
			b.Run(fmt.Sprintf("%s/%dB", name, size), func(b *testing.B) {
				b.SetBytes(int64(size))
				for i := 0; i < b.N; i++ {
					msg[0] = byte(i)
					f()
				}
			})
		}
		for _, name := range []string{"New/quorix768", "New/sha512"} {
			newHash := streaming[name]
			b.Run(fmt.Sprintf("%s/%dB", name, size), func(b *testing.B) {
				b.SetBytes(int64(size))
				var out [96]byte
				for i := 0; i < b.N; i++ {
					h := newHash()
					msg[0] = byte(i)
					h.Write(msg)
					h.Sum(out[:0])
				}
			})
		}
	}
}
