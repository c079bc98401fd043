//! Quorix_768, a hash with a 768-bit (96-byte) digest over messages of any
//! bit length, through the C library `quorix768` and behind the traits of the
//! [`digest`] crate (0.10).
//!
//! [`Quorix768`] is a hash like any other of the RustCrypto family: generic
//! code over [`Digest`] or [`DynDigest`](digest::DynDigest) takes it, and so
//! does `hmac::SimpleHmac<Quorix768>`. [`Quorix768Hmac`] is the library's own
//! HMAC, behind the [`Mac`] traits.
//!
//! ```
//! use quorix768::{Digest, Mac, Quorix768, Quorix768Hmac};
//!
//! let digest = Quorix768::digest(b"abc");
//! assert!(format!("{:x}", digest).starts_with("5ffb9474967637af"));
//!
//! let mut mac = Quorix768Hmac::new_from_slice(b"key").unwrap();
//! mac.update(b"The quick brown fox jumps over the lazy dog");
//! assert!(format!("{:x}", mac.finalize().into_bytes()).starts_with("d43d83ef07d9734f"));
//! ```
//!
//! # Which HMAC
//!
//! Use [`Quorix768Hmac`] for MACs that match the C library, the C++ class and
//! the Python, JavaScript and Go bindings. `hmac::SimpleHmac<Quorix768>`
//! gives the same MAC only for keys of at most 64 bytes (the block): for a
//! longer key the library uses the key's whole 96-byte digest as the padded
//! key, while `SimpleHmac` cuts that digest to 64 bytes.
//!
//! # Bit-length messages
//!
//! [`Quorix768::update_bits`] appends a bit string, most significant bit
//! first, a partial last byte left-aligned. Only the last update of a
//! message may end inside a byte. After it, a byte update through
//! [`Update::update`] (which cannot return an error)
//! **panics**; [`Quorix768::update_bits`] returns an error instead.
#![deny(unsafe_code)]
#![warn(missing_docs)]

mod ffi;

use std::fmt;
use std::io;

pub use digest;
pub use digest::{Digest, Mac};

use digest::consts::{U64, U96};
use digest::{
    FixedOutput, FixedOutputReset, HashMarker, InvalidLength, Key, KeyInit,
    MacMarker, Output, OutputSizeUser, Reset, Update,
};
use digest::core_api::BlockSizeUser;
use digest::crypto_common::KeySizeUser;

/// The digest's length in bytes.
pub const DIGEST_BYTES: usize = ffi::DIGEST_BYTES;
/// The block's length in bytes (HMAC pads its key to it).
pub const BLOCK_BYTES: usize = 64;

/// Why [`Quorix768::update_bits`] refused an update; the state is then
/// unchanged.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum BitsError {
    /// The slice holds fewer bytes than the bit count needs (⌈bits / 8⌉).
    BeyondData,
    /// The message already ends inside a byte: only a last update may.
    AfterPartialByte,
    /// The message would pass 2^64 − 1 bits.
    TooLong,
}

impl fmt::Display for BitsError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(match self {
            BitsError::BeyondData => "the bit count passes the end of the data",
            BitsError::AfterPartialByte => "the message already ends inside a byte",
            BitsError::TooLong => "the message would pass 2^64 - 1 bits",
        })
    }
}

impl std::error::Error for BitsError {}

/// One message being hashed: a plain value of 336 bytes, no heap memory.
/// `clone()` forks the hash; dropping it wipes the state.
///
/// The hash runs on the library's default implementation, the fastest
/// constant-time one the processor supports ([`implementation`]).
#[derive(Clone)]
pub struct Quorix768 {
    state: ffi::State,
}

impl Quorix768 {
    /// Appends the first `bits` bits of `data`, most significant bit first;
    /// the unused low bits of a partial last byte are ignored. An update of
    /// 0 bits is always accepted.
    pub fn update_bits(&mut self, data: &[u8], bits: u64) -> Result<(), BitsError> {
        if !matches!(ffi::bytes_for_bits(bits), Some(n) if n <= data.len()) {
            return Err(BitsError::BeyondData);
        }
        if bits != 0 && self.ends_inside_a_byte() {
            return Err(BitsError::AfterPartialByte);
        }
        if self.state.update_bits(data, bits) {
            Ok(())
        } else {
            Err(BitsError::TooLong)
        }
    }

    /// The length in bits of the message so far.
    pub fn bit_length(&self) -> u64 {
        self.state.bit_length()
    }

    fn ends_inside_a_byte(&self) -> bool {
        self.bit_length() % 8 != 0
    }
}

impl Default for Quorix768 {
    fn default() -> Self {
        Quorix768 { state: ffi::State::new() }
    }
}

impl fmt::Debug for Quorix768 {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_struct("Quorix768").field("bit_length", &self.bit_length()).finish_non_exhaustive()
    }
}

impl HashMarker for Quorix768 {}

impl BlockSizeUser for Quorix768 {
    type BlockSize = U64;
}

impl OutputSizeUser for Quorix768 {
    type OutputSize = U96;
}

impl Update for Quorix768 {
    /// Appends whole bytes.
    ///
    /// # Panics
    ///
    /// When an earlier [`update_bits`](Quorix768::update_bits) ended inside a
    /// byte and `data` is not empty, and when the message would pass
    /// 2^64 − 1 bits.
    fn update(&mut self, data: &[u8]) {
        if !self.state.update(data) {
            if self.ends_inside_a_byte() {
                panic!("quorix768: a byte update after the message ended inside a byte");
            }
            panic!("quorix768: the message would pass 2^64 - 1 bits");
        }
    }
}

impl FixedOutput for Quorix768 {
    fn finalize_into(self, out: &mut Output<Self>) {
        out.copy_from_slice(&self.state.finalize());
    }
}

impl Reset for Quorix768 {
    fn reset(&mut self) {
        *self = Quorix768::default();
    }
}

impl FixedOutputReset for Quorix768 {
    fn finalize_into_reset(&mut self, out: &mut Output<Self>) {
        out.copy_from_slice(&self.state.finalize());
        Reset::reset(self);
    }
}

// `std::io::copy(&mut file, &mut hasher)` hashes a file; a write panics
// where `update` does.
macro_rules! write_by_update {
    ($($t:ty),*) => {$(
        impl io::Write for $t {
            fn write(&mut self, buf: &[u8]) -> io::Result<usize> {
                Update::update(self, buf);
                Ok(buf.len())
            }

            fn flush(&mut self) -> io::Result<()> {
                Ok(())
            }
        }
    )*};
}
write_by_update!(Quorix768, Quorix768Hmac);

/// The library's HMAC (RFC 2104 with the 64-byte block and the 96-byte
/// digest as the MAC). A key longer than the block is hashed and its whole
/// digest is the padded key, as in every other binding. `clone()` forks the
/// MAC; dropping it wipes the key material.
///
/// Keys of any length are taken by `new_from_slice`, which fails only for a
/// key of more than 2^61 bytes.
#[derive(Clone)]
pub struct Quorix768Hmac {
    state: ffi::HmacState,
}

impl fmt::Debug for Quorix768Hmac {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.debug_struct("Quorix768Hmac").finish_non_exhaustive()
    }
}

impl MacMarker for Quorix768Hmac {}

impl KeySizeUser for Quorix768Hmac {
    type KeySize = U64;
}

impl OutputSizeUser for Quorix768Hmac {
    type OutputSize = U96;
}

impl KeyInit for Quorix768Hmac {
    fn new(key: &Key<Self>) -> Self {
        <Self as KeyInit>::new_from_slice(key).expect("a 64-byte key is always taken")
    }

    fn new_from_slice(key: &[u8]) -> Result<Self, InvalidLength> {
        ffi::HmacState::new(key).map(|state| Quorix768Hmac { state }).ok_or(InvalidLength)
    }
}

impl Update for Quorix768Hmac {
    /// # Panics
    ///
    /// When the padded key and the message would pass 2^64 − 1 bits.
    fn update(&mut self, data: &[u8]) {
        assert!(self.state.update(data), "quorix768: the message would pass 2^64 - 1 bits");
    }
}

impl FixedOutput for Quorix768Hmac {
    fn finalize_into(self, out: &mut Output<Self>) {
        out.copy_from_slice(&self.state.finalize());
    }
}

/// The digests of many messages at once: item i is the digest of
/// `messages[i]`. Where the implementation has lanes, several messages run
/// side by side, faster than one after the other.
///
/// ```
/// let digests = quorix768::hash_many(&[&b"abc"[..], b"", b"message"]);
/// assert_eq!(digests.len(), 3);
/// ```
pub fn hash_many<M: AsRef<[u8]>>(messages: &[M]) -> Vec<[u8; DIGEST_BYTES]> {
    ffi::hash_many(messages).expect("quorix768: a message longer than 2^61 bytes")
}

/// The digest of `data` in one call.
pub fn hash(data: &[u8]) -> [u8; DIGEST_BYTES] {
    ffi::hash(data).expect("quorix768: a message longer than 2^61 bytes")
}

/// The name of the implementation the library runs (`aesni`, `vaes`, `ct`,
/// ...).
pub fn implementation() -> &'static str {
    ffi::implementation()
}

/// The C library's version, `MAJOR.MINOR.PATCH`.
pub fn library_version() -> &'static str {
    ffi::version()
}
