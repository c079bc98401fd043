// Hashes "abc" twice with the quorix768 library's C++ interface (C++17 or
// later): in one call, and in pieces with a bit-length tail.
//
//     $ ./hash_abc
//     5ffb9474967637af4c2256072ac0c8ee913dc1ba955434c869c165a32a96f65be0bc46ab03809771604b778b4b49d947e65975a4576fc8822c03e85d8bf0caac756dbea73e7b05957762d1933d8a06acd1634f76964d30e9e25d84897e5892a2
//     same digest in pieces: yes
//
// Build (CMake): find_package(Quorix768 CONFIG REQUIRED)
//                target_link_libraries(hash_abc PRIVATE Quorix768::quorix768)
//
// Text goes in as std::string_view ("abc"sv): a plain "abc" is a char array,
// which the interface refuses because its length counts the terminating zero.
#include <cstddef>
#include <iostream>
#include <quorix/quorix768.hpp>
#include <string_view>

int main() {
    using namespace std::literals;
    const auto digest = quorix::Quorix768::hash("abc"sv);

    // "ab", then the 8 bits of 'c' (0x63) given as a bit string.
    const std::byte c[] = {std::byte{0x63}};
    quorix::Quorix768 h;
    h.update("ab"sv).update_bits(c, 8);

    std::cout << h.hexdigest() << '\n'
              << "same digest in pieces: " << (h.digest() == digest ? "yes" : "no") << '\n';
}
