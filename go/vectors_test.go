package quorix768_test

import (
	"bytes"
	"crypto/hmac"
	"encoding/hex"
	"encoding/json"
	"os"
	"testing"

	"quorix768"
)

// The package's test vectors, implementers/quorix768_vectors.json.
type vectorFile struct {
	Hash []struct {
		ID         string  `json:"id"`
		Bits       uint64  `json:"bits"`
		MsgHex     *string `json:"msg_hex"`
		MsgPattern string  `json:"msg_pattern"`
		Digest     string  `json:"digest"`
	} `json:"hash"`
	HMAC []struct {
		ID     string `json:"id"`
		KeyHex string `json:"key_hex"`
		MsgHex string `json:"msg_hex"`
		MAC    string `json:"mac"`
	} `json:"hmac"`
}

func loadVectors(t *testing.T) vectorFile {
	t.Helper()
	const path = "../implementers/quorix768_vectors.json"
	text, err := os.ReadFile(path)
	if err != nil {
		t.Fatal(err)
	}
	var v vectorFile
	if err := json.Unmarshal(text, &v); err != nil {
		t.Fatalf("%s: %v", path, err)
	}
	if len(v.Hash) == 0 || len(v.HMAC) == 0 {
		t.Fatalf("%s: no cases", path)
	}
	return v
}

func unhex(t *testing.T, s string) []byte {
	t.Helper()
	b, err := hex.DecodeString(s)
	if err != nil {
		t.Fatal(err)
	}
	return b
}

// pattern is the vectors' long message: byte i = (131 i + 17) mod 256.
func pattern(n int) []byte {
	b := make([]byte, n)
	for i := range b {
		b[i] = byte(131*i + 17)
	}
	return b
}

func TestEveryHashCase(t *testing.T) {
	v := loadVectors(t)
	var wholeBytes [][]byte
	var wholeDigests []string
	for _, c := range v.Hash {
		var msg []byte
		if c.MsgHex != nil {
			msg = unhex(t, *c.MsgHex)
		} else if c.MsgPattern == "dump" {
			msg = pattern(int((c.Bits + 7) / 8))
		} else {
			t.Fatalf("%s: no message", c.ID)
		}
		h := quorix768.NewHasher()
		if err := h.WriteBits(msg, c.Bits); err != nil {
			t.Fatalf("%s: %v", c.ID, err)
		}
		if got := hex.EncodeToString(h.Sum(nil)); got != c.Digest {
			t.Errorf("%s by WriteBits: %s", c.ID, got)
		}
		if c.Bits%8 == 0 {
			if d := quorix768.Sum768(msg); hex.EncodeToString(d[:]) != c.Digest {
				t.Errorf("%s by Sum768", c.ID)
			}
			wholeBytes = append(wholeBytes, msg)
			wholeDigests = append(wholeDigests, c.Digest)
		}
	}
	// Many messages of every length class in one call, more than one group
	// of the binding's.
	many := quorix768.HashMany(wholeBytes)
	if len(many) != len(wholeBytes) || len(wholeBytes) <= 8 {
		t.Fatalf("%d digests of %d messages", len(many), len(wholeBytes))
	}
	for i := range many {
		if hex.EncodeToString(many[i][:]) != wholeDigests[i] {
			t.Errorf("HashMany, message %d of %d", i, len(many))
		}
	}
	if len(quorix768.HashMany(nil)) != 0 {
		t.Error("HashMany(nil) is not empty")
	}
}

func TestEveryHMACCase(t *testing.T) {
	v := loadVectors(t)
	generic := 0
	for _, c := range v.HMAC {
		key, msg, want := unhex(t, c.KeyHex), unhex(t, c.MsgHex), unhex(t, c.MAC)
		ours := quorix768.NewHMAC(key)
		// In two pieces, split inside the message.
		ours.Write(msg[:len(msg)/3])
		ours.Write(msg[len(msg)/3:])
		if got := ours.Sum(nil); !hmac.Equal(got, want) {
			t.Errorf("%s by NewHMAC: %x", c.ID, got)
		}
		if len(key) <= quorix768.BlockSize {
			theirs := hmac.New(quorix768.New, key)
			theirs.Write(msg)
			if got := theirs.Sum(nil); !hmac.Equal(got, want) {
				t.Errorf("%s by crypto/hmac: %x", c.ID, got)
			}
			generic++
		}
	}
	if generic == 0 {
		t.Error("no key of at most 64 bytes")
	}
}

// For a key longer than the block both HMACs hash it, but the library keeps
// the whole 96-byte digest as the padded key, while crypto/hmac puts it in a
// 64-byte pad, keeping its first 64 bytes: crypto/hmac's MAC is the
// library's MAC under the key made of those.
func TestALongKeyIsWhereCryptoHMACDiffers(t *testing.T) {
	v := loadVectors(t)
	for _, c := range v.HMAC {
		if c.ID != "hmac-k200-m63" {
			continue
		}
		key, msg := unhex(t, c.KeyHex), unhex(t, c.MsgHex)
		theirs := hmac.New(quorix768.New, key)
		theirs.Write(msg)
		got := theirs.Sum(nil)
		if bytes.Equal(got, unhex(t, c.MAC)) {
			t.Fatal("crypto/hmac matched the library for a 200-byte key")
		}
		digest := quorix768.Sum768(key)
		cut := quorix768.NewHMAC(digest[:quorix768.BlockSize])
		cut.Write(msg)
		if !bytes.Equal(got, cut.Sum(nil)) {
			t.Error("crypto/hmac is not the library's HMAC under the key's digest cut to 64 bytes")
		}
		return
	}
	t.Fatal("no case hmac-k200-m63")
}
