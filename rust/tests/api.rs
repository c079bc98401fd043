//! The crate's own behaviour: streaming, forking and resetting, the
//! bit-length rules and the refusal of misuse, the generic interfaces.
use std::panic::{catch_unwind, AssertUnwindSafe};

use quorix768::digest::DynDigest;
use quorix768::{BitsError, Digest, Mac, Quorix768, Quorix768Hmac};

/// A fixed-seed generator (splitmix64): the same pieces on every run.
struct Pieces(u64);

impl Pieces {
    fn next(&mut self, below: usize) -> usize {
        self.0 = self.0.wrapping_add(0x9e37_79b9_7f4a_7c15);
        let mut z = self.0;
        z = (z ^ (z >> 30)).wrapping_mul(0xbf58_476d_1ce4_e5b9);
        z = (z ^ (z >> 27)).wrapping_mul(0x94d0_49bb_1331_11eb);
        ((z ^ (z >> 31)) % below as u64) as usize
    }
}

fn message(len: usize) -> Vec<u8> {
    (0..len).map(|i| (i * 7 + i / 251) as u8).collect()
}

#[test]
fn streaming_in_random_pieces_gives_the_one_shot_digest() {
    let msg = message(5000);
    let whole = Quorix768::digest(&msg);
    let whole_mac = Quorix768Hmac::new_from_slice(b"k").unwrap().chain_update(&msg).finalize().into_bytes();
    for seed in 0..20 {
        let mut rng = Pieces(seed);
        let mut h = Quorix768::new();
        let mut mac = Quorix768Hmac::new_from_slice(b"k").unwrap();
        let mut at = 0;
        while at < msg.len() {
            // Empty pieces, pieces within a block and pieces of many blocks.
            let n = rng.next(200).min(msg.len() - at);
            Digest::update(&mut h, &msg[at..at + n]);
            Mac::update(&mut mac, &msg[at..at + n]);
            at += n;
        }
        assert_eq!(h.finalize(), whole, "seed {}", seed);
        assert_eq!(mac.finalize().into_bytes(), whole_mac, "seed {}", seed);
    }
}

#[test]
fn a_bit_string_in_pieces_of_whole_bytes_then_a_partial_byte() {
    // 1001 bits: 125 whole bytes and the leading bit of the next.
    let msg = message(126);
    let mut one = Quorix768::new();
    one.update_bits(&msg, 1001).unwrap();
    let mut pieces = Quorix768::new();
    pieces.update_bits(&msg[..40], 320).unwrap();
    Digest::update(&mut pieces, &msg[40..125]);
    pieces.update_bits(&msg[125..], 1).unwrap();
    assert_eq!(pieces.bit_length(), 1001);
    assert_eq!(pieces.finalize(), one.finalize());
}

#[test]
fn clone_forks_the_state_and_reset_starts_over() {
    let mut h = Quorix768::new();
    Digest::update(&mut h, b"common prefix, ");
    let mut fork = h.clone();
    Digest::update(&mut h, b"one ending");
    Digest::update(&mut fork, b"another");
    assert_eq!(h.clone().finalize(), Quorix768::digest(b"common prefix, one ending"));
    assert_eq!(fork.finalize(), Quorix768::digest(b"common prefix, another"));

    // finalize_reset gives the digest, then the empty message.
    assert_eq!(Digest::finalize_reset(&mut h), Quorix768::digest(b"common prefix, one ending"));
    assert_eq!(h.bit_length(), 0);
    Digest::update(&mut h, b"abc");
    assert_eq!(h.clone().finalize(), Quorix768::digest(b"abc"));
    Digest::reset(&mut h);
    assert_eq!(h.finalize(), Quorix768::digest(b""));

    // A message that ended inside a byte is reset to one that takes bytes.
    let mut partial = Quorix768::new();
    partial.update_bits(&[0x80], 1).unwrap();
    Digest::reset(&mut partial);
    Digest::update(&mut partial, b"abc");
    assert_eq!(partial.finalize(), Quorix768::digest(b"abc"));

    let mut mac = Quorix768Hmac::new_from_slice(b"key").unwrap();
    Mac::update(&mut mac, b"prefix ");
    let mac_fork = mac.clone();
    Mac::update(&mut mac, b"a");
    let a = Quorix768Hmac::new_from_slice(b"key").unwrap().chain_update(b"prefix a").finalize().into_bytes();
    assert_eq!(mac.finalize().into_bytes(), a);
    assert_eq!(mac_fork.chain_update(b"a").finalize().into_bytes(), a);
}

#[test]
fn the_bit_length_rules() {
    let digest_of = |steps: &[(&[u8], u64)]| {
        let mut h = Quorix768::new();
        for (data, bits) in steps {
            h.update_bits(data, *bits).unwrap();
        }
        h.finalize()
    };
    // The unused low bits of a partial byte are ignored; a 0-bit update is
    // always taken, even after a partial byte and with no data.
    assert_eq!(digest_of(&[(&[0xa0], 3)]), digest_of(&[(&[0xbf], 3)]));
    assert_eq!(digest_of(&[(&[0xa0], 3), (&[], 0)]), digest_of(&[(&[0xa0], 3)]));
    assert_ne!(digest_of(&[(&[0xa0], 3)]), digest_of(&[(&[0xa0], 4)]));
    assert_eq!(digest_of(&[(b"abc", 24)]), Quorix768::digest(b"abc"));

    // Refusals, each leaving the state as it was.
    // (updates before, data, bits, the error)
    type Case<'a> = (&'a [(&'a [u8], u64)], &'a [u8], u64, BitsError);
    let cases: &[Case] = &[
        (&[], &[0xff], 9, BitsError::BeyondData),
        (&[], &[], 1, BitsError::BeyondData),
        (&[], b"abcd", u64::MAX, BitsError::BeyondData),
        (&[(&[0xa0], 3)], &[0xff], 1, BitsError::AfterPartialByte),
        (&[(&[0xa0], 3)], &[0xff, 0xff], 16, BitsError::AfterPartialByte),
    ];
    for (before, data, bits, error) in cases {
        let mut h = Quorix768::new();
        for (d, b) in before.iter() {
            h.update_bits(d, *b).unwrap();
        }
        let kept = h.clone().finalize();
        assert_eq!(h.update_bits(data, *bits), Err(*error), "{:?} bits of {:?}", bits, data);
        assert_eq!(h.finalize(), kept, "the refused update changed the state");
    }
}

#[test]
fn a_byte_update_after_a_partial_byte_panics_and_leaves_the_state() {
    let mut h = Quorix768::new();
    h.update_bits(&[0xa0], 3).unwrap();
    let kept = h.clone().finalize();
    // Empty updates change nothing and are taken.
    Digest::update(&mut h, b"");
    let panic = catch_unwind(AssertUnwindSafe(|| Digest::update(&mut h, b"x"))).unwrap_err();
    let text = panic.downcast_ref::<&str>().copied().unwrap_or_default();
    assert!(text.contains("ended inside a byte"), "{:?}", text);
    assert_eq!(h.bit_length(), 3);
    assert_eq!(h.finalize(), kept);

    let mut w = Quorix768::new();
    w.update_bits(&[0xa0], 3).unwrap();
    assert!(catch_unwind(AssertUnwindSafe(|| std::io::Write::write(&mut w, b"x"))).is_err());
}

/// Generic code that knows only the traits.
fn generic_digest<D: Digest>(data: &[u8]) -> Vec<u8> {
    let mut h = D::new();
    h.update(data);
    h.finalize().to_vec()
}

#[test]
fn generic_code_takes_the_hash() {
    assert_eq!(<Quorix768 as Digest>::output_size(), 96);
    assert_eq!(<Quorix768 as quorix768::digest::core_api::BlockSizeUser>::block_size(), 64);
    assert_eq!(generic_digest::<Quorix768>(b"abc"), Quorix768::digest(b"abc").to_vec());

    let mut boxed: Box<dyn DynDigest> = Box::new(Quorix768::default());
    boxed.update(b"ab");
    let fork = boxed.box_clone();
    boxed.update(b"c");
    assert_eq!(boxed.output_size(), 96);
    assert_eq!(&boxed.finalize_reset()[..], &Quorix768::digest(b"abc")[..]);
    assert_eq!(&boxed.finalize()[..], &Quorix768::digest(b"")[..]);
    assert_eq!(&fork.finalize()[..], &Quorix768::digest(b"ab")[..]);

    let mut h = Quorix768::new();
    let copied = std::io::copy(&mut &message(70_000)[..], &mut h).unwrap();
    assert_eq!(copied, 70_000);
    assert_eq!(h.finalize(), Quorix768::digest(message(70_000)));
}
