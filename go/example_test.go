package quorix768_test

import (
	"fmt"

	"quorix768"
)

func Example() {
	fmt.Printf("%x\n", quorix768.Sum768([]byte("abc")))
	mac := quorix768.NewHMAC([]byte("key"))
	mac.Write([]byte("The quick brown fox jumps over the lazy dog"))
	fmt.Printf("%x\n", mac.Sum(nil))
	// Output:
	// 5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b4b49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9e25d84897e5892a2
	// d43d83ef07d9734f7fab0d0b0f2103f9579524b65f184ce03744dadb5f09898aa74de7df70e0f6d02b8b14bff9205e0664ed7a365255c4a29be5eeda566fcbd728148d3abacddd73d1dbe2ca7305d18c8eb7818c0a9dd158e7b5eb54e9a43057
}
