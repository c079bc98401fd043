// OpenSSL's SM3, the independent reference for the package's own SM3 in the
// tests (never used by the package itself).
#pragma once

#include <openssl/evp.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace quorix::kat_test {

using Digest32 = std::array<uint8_t, 32>;

// OpenSSL's SM3 of `count` whole bytes.
inline Digest32 openssl_sm3(const uint8_t *data, std::size_t count) {
    EVP_MD *md = EVP_MD_fetch(nullptr, "SM3", nullptr);
    if (md == nullptr) throw std::runtime_error("OpenSSL offers no SM3");
    Digest32 d{};
    unsigned int len = 0;
    const int ok = EVP_Digest(data, count, d.data(), &len, md, nullptr);
    EVP_MD_free(md);
    if (ok != 1 || len != d.size()) throw std::runtime_error("EVP_Digest failed");
    return d;
}

}  // namespace quorix::kat_test
