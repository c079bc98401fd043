// Compiled by cpp_char_array_check.sh twice: as it is (it must compile), and
// with REFUSED defined, where every line marked "refused" must fail with the
// interface's message.  Each refused line passes a char array of a length of
// its own, so that each is a separate template instantiation and reports its
// own error.
#include <quorix/quorix768.hpp>
#include <string_view>

int main() {
    using namespace std::literals;
    quorix::Quorix768 h;
    h.update("abc"sv);                         // text, said as such: fine
    const unsigned char bytes[3] = {1, 2, 3};  // bytes: fine
    h.update(bytes);
    const char buffer[3] = {'a', 'b', 'c'};
    h.update_bits(buffer, 24);  // the bit count says how much is read: fine
#if defined(REFUSED)
    h.update(buffer);                              // refused: no terminating zero
    quorix::Quorix768::hash("abcd");               // refused: the zero or not?
    quorix::Quorix768Hmac m("key");                // refused
    quorix::Quorix768Hmac::mac("k"sv, "message");  // refused
    const char names[2][6] = {"first", "other"};
    quorix::Quorix768::hash_many(names);  // refused: each message is a char array
#if defined(__cpp_char8_t)
    h.update(u8"abcdefghijk");  // refused (C++20)
#endif
#endif
    return h.digest()[0] == 0 && bytes[0] == 0;
}
