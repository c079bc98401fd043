//! The C library's declarations and the safe calls over them: the one module
//! of the crate with unsafe code.  Every function here is sound for any
//! argument: lengths are checked against the slices before C reads them, and
//! the states are plain values the C calls only ever see whole.
#![allow(unsafe_code)]
#![deny(unsafe_op_in_unsafe_fn)]

use std::ffi::CStr;
use std::os::raw::{c_char, c_int, c_void};

pub const DIGEST_BYTES: usize = 96;
pub type Digest = [u8; DIGEST_BYTES];

/// `quorix768_state`: its layout is part of the library's binary interface
/// (a change to it changes the SONAME), so it is written out here.
#[repr(C)]
#[derive(Clone)]
pub struct State {
    cells: [u64; 32],
    buffer: [u8; 64],
    bits: u64,
    buffered: u32,
    implementation: u32,
}

/// `quorix768_hmac_state`: the inner and the outer hash.
#[repr(C)]
#[derive(Clone)]
pub struct HmacState {
    inner: State,
    outer: State,
}

// The sizes the C header gives; a mismatch stops the build.
const _: () = assert!(std::mem::size_of::<State>() == 336);
const _: () = assert!(std::mem::align_of::<State>() == 8);
const _: () = assert!(std::mem::size_of::<HmacState>() == 672);

const ZERO_STATE: State = State {
    cells: [0; 32],
    buffer: [0; 64],
    bits: 0,
    buffered: 0,
    implementation: 0,
};

extern "C" {
    fn quorix768_init(s: *mut State);
    fn quorix768_update(s: *mut State, data: *const c_void, bytes: usize) -> c_int;
    fn quorix768_update_bits(s: *mut State, data: *const c_void, bits: u64) -> c_int;
    fn quorix768_final(s: *const State, digest: *mut u8) -> c_int;
    fn quorix768_wipe(s: *mut State);
    fn quorix768_bit_length(s: *const State) -> u64;
    fn quorix768_hash(data: *const c_void, bytes: usize, digest: *mut u8) -> c_int;
    fn quorix768_hash_many(
        count: usize,
        messages: *const *const c_void,
        bits: *const u64,
        digests: *mut Digest,
    ) -> c_int;
    fn quorix768_hmac_init(s: *mut HmacState, key: *const c_void, key_len: usize) -> c_int;
    fn quorix768_hmac_update(s: *mut HmacState, msg: *const c_void, len: usize) -> c_int;
    fn quorix768_hmac_final(s: *mut HmacState, mac: *mut u8) -> c_int;
    fn quorix768_hmac_wipe(s: *mut HmacState);
    fn quorix768_implementation() -> *const c_char;
    fn quorix768_version() -> *const c_char;
}

/// The bytes that hold `bits` bits, or None when they cannot be addressed.
pub fn bytes_for_bits(bits: u64) -> Option<usize> {
    usize::try_from((bits / 8) + u64::from(bits % 8 != 0)).ok()
}

impl State {
    pub fn new() -> State {
        // Starting from zeros, every byte of the value is initialised
        // whatever the C call writes.
        let mut s = ZERO_STATE;
        // SAFETY: `s` is a valid, exclusively borrowed quorix768_state.
        unsafe { quorix768_init(&mut s) };
        s
    }

    /// False (the state unchanged) when the library refuses the update.
    pub fn update(&mut self, data: &[u8]) -> bool {
        // SAFETY: the library reads `data.len()` bytes of `data`, all inside
        // the slice, and writes only the state it is given.
        unsafe { quorix768_update(self, data.as_ptr().cast(), data.len()) == 0 }
    }

    /// False (the state unchanged) when `data` holds fewer than `bits` bits or
    /// the library refuses the update.
    pub fn update_bits(&mut self, data: &[u8], bits: u64) -> bool {
        match bytes_for_bits(bits) {
            Some(n) if n <= data.len() => {}
            _ => return false,
        }
        // SAFETY: the library reads ceil(bits / 8) bytes of `data`, which the
        // check above keeps inside the slice.
        unsafe { quorix768_update_bits(self, data.as_ptr().cast(), bits) == 0 }
    }

    pub fn finalize(&self) -> Digest {
        let mut digest = [0u8; DIGEST_BYTES];
        // SAFETY: `digest` has the 96 bytes the library writes; the state is
        // only read.
        let status = unsafe { quorix768_final(self, digest.as_mut_ptr()) };
        assert_eq!(status, 0, "quorix768_final refused valid pointers");
        digest
    }

    pub fn bit_length(&self) -> u64 {
        // SAFETY: the state is only read.
        unsafe { quorix768_bit_length(self) }
    }
}

impl Drop for State {
    fn drop(&mut self) {
        // SAFETY: the state is valid and exclusively borrowed; the wipe
        // writes zeros over it, which leaves a valid value of this type.
        unsafe { quorix768_wipe(self) };
    }
}

/// The digest of `data`, or None when the library refuses its length.
pub fn hash(data: &[u8]) -> Option<Digest> {
    let mut digest = [0u8; DIGEST_BYTES];
    // SAFETY: the library reads `data.len()` bytes of `data` and writes the
    // 96 bytes of `digest`.
    let status = unsafe { quorix768_hash(data.as_ptr().cast(), data.len(), digest.as_mut_ptr()) };
    (status == 0).then_some(digest)
}

/// The digests of `messages`, or None when the library refuses one of them.
pub fn hash_many<M: AsRef<[u8]>>(messages: &[M]) -> Option<Vec<Digest>> {
    let pointers: Vec<*const c_void> = messages.iter().map(|m| m.as_ref().as_ptr().cast()).collect();
    let bits = messages
        .iter()
        .map(|m| u64::try_from(m.as_ref().len()).ok()?.checked_mul(8))
        .collect::<Option<Vec<u64>>>()?;
    let mut digests = vec![[0u8; DIGEST_BYTES]; messages.len()];
    // SAFETY: the three arrays have `messages.len()` entries each; message i
    // is read for bits[i] / 8 = its length in bytes, inside its slice, which
    // `messages` keeps alive for the call; the digests are written into
    // their own vector, which overlaps no message.
    let status = unsafe {
        quorix768_hash_many(messages.len(), pointers.as_ptr(), bits.as_ptr(), digests.as_mut_ptr())
    };
    (status == 0).then_some(digests)
}

impl HmacState {
    /// A MAC keyed with `key`, or None when the library refuses the key.
    pub fn new(key: &[u8]) -> Option<HmacState> {
        let mut s = HmacState { inner: ZERO_STATE, outer: ZERO_STATE };
        // SAFETY: the library reads `key.len()` bytes of `key` and writes
        // only the state it is given.
        let status = unsafe { quorix768_hmac_init(&mut s, key.as_ptr().cast(), key.len()) };
        (status == 0).then_some(s)
    }

    /// False (the state unchanged) when the library refuses the update.
    pub fn update(&mut self, data: &[u8]) -> bool {
        // SAFETY: as in State::update.
        unsafe { quorix768_hmac_update(self, data.as_ptr().cast(), data.len()) == 0 }
    }

    pub fn finalize(mut self) -> Digest {
        let mut mac = [0u8; DIGEST_BYTES];
        // SAFETY: `mac` has the 96 bytes the library writes.  The state is
        // keyed (a value of this type is only made by `new`, and finalising
        // consumes it), so the call succeeds; it wipes the state, which is
        // then dropped.
        let status = unsafe { quorix768_hmac_final(&mut self, mac.as_mut_ptr()) };
        assert_eq!(status, 0, "quorix768_hmac_final refused a keyed state");
        mac
    }
}

impl Drop for HmacState {
    fn drop(&mut self) {
        // SAFETY: as for State: zeros are a valid value of this type.
        unsafe { quorix768_hmac_wipe(self) };
    }
}

/// # Safety
/// `p` points to a NUL-terminated string that lives as long as the process.
unsafe fn static_text(p: *const c_char) -> &'static str {
    // SAFETY: as the caller promises.
    unsafe { CStr::from_ptr(p) }.to_str().unwrap_or("?")
}

pub fn implementation() -> &'static str {
    // SAFETY: the library returns a pointer to one of its string constants.
    unsafe { static_text(quorix768_implementation()) }
}

pub fn version() -> &'static str {
    // SAFETY: as above.
    unsafe { static_text(quorix768_version()) }
}
