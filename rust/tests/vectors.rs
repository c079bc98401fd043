//! The package's test vectors (implementers/quorix768_vectors.json) through
//! the crate: every hash case, every HMAC case through the library's HMAC,
//! and the keys of at most 64 bytes through hmac::SimpleHmac as well.
use hmac::SimpleHmac;
use quorix768::{Digest, Mac, Quorix768, Quorix768Hmac};
use serde_json::Value;

fn vectors() -> Value {
    let path = concat!(env!("CARGO_MANIFEST_DIR"), "/../implementers/quorix768_vectors.json");
    let text = std::fs::read_to_string(path).unwrap_or_else(|e| panic!("{}: {}", path, e));
    serde_json::from_str(&text).unwrap()
}

fn unhex(s: &str) -> Vec<u8> {
    assert!(s.len() % 2 == 0, "odd hex length");
    (0..s.len()).step_by(2).map(|i| u8::from_str_radix(&s[i..i + 2], 16).unwrap()).collect()
}

fn hex(bytes: &[u8]) -> String {
    bytes.iter().map(|b| format!("{:02x}", b)).collect()
}

fn field<'a>(case: &'a Value, name: &str) -> &'a str {
    case[name].as_str().unwrap_or_else(|| panic!("{}: no string field {}", case["id"], name))
}

/// The message of a hash case: its hex, or the first ceil(bits / 8) bytes
/// of the pattern byte i = (131 i + 17) mod 256 for the long ones.
fn message(case: &Value) -> (Vec<u8>, u64) {
    let bits = case["bits"].as_u64().unwrap();
    let bytes = ((bits + 7) / 8) as usize;
    let msg = match case.get("msg_hex") {
        Some(h) => unhex(h.as_str().unwrap()),
        None => {
            assert_eq!(field(case, "msg_pattern"), "dump");
            (0..bytes).map(|i| (131 * i + 17) as u8).collect()
        }
    };
    assert_eq!(msg.len(), bytes, "{}", case["id"]);
    (msg, bits)
}

fn cases<'a>(v: &'a Value, kind: &str) -> &'a Vec<Value> {
    let list = v[kind].as_array().unwrap();
    assert!(!list.is_empty(), "no {} cases", kind);
    list
}

#[test]
fn every_hash_case_through_the_bit_and_the_byte_interface() {
    let v = vectors();
    let mut whole_byte_messages = Vec::new();
    let mut whole_byte_digests = Vec::new();
    for case in cases(&v, "hash") {
        let (msg, bits) = message(case);
        let expected = field(case, "digest");
        let mut h = Quorix768::new();
        h.update_bits(&msg, bits).unwrap();
        assert_eq!(h.bit_length(), bits);
        assert_eq!(hex(&h.finalize()), expected, "{} by update_bits", case["id"]);
        if bits % 8 == 0 {
            assert_eq!(hex(&Quorix768::digest(&msg)), expected, "{} by Digest", case["id"]);
            assert_eq!(hex(&quorix768::hash(&msg)), expected, "{} by hash", case["id"]);
            whole_byte_messages.push(msg);
            whole_byte_digests.push(expected.to_string());
        }
    }
    // Messages of every length class in one call: through the lanes where
    // the implementation has them.
    let many: Vec<String> = quorix768::hash_many(&whole_byte_messages).iter().map(|d| hex(d)).collect();
    assert_eq!(many, whole_byte_digests);
    assert!(quorix768::hash_many::<&[u8]>(&[]).is_empty());
}

fn our_mac(key: &[u8], msg: &[u8]) -> String {
    let mut mac = Quorix768Hmac::new_from_slice(key).unwrap();
    // In two pieces, split inside the message.
    let (a, b) = msg.split_at(msg.len() / 3);
    mac.update(a);
    mac.update(b);
    hex(&mac.finalize().into_bytes())
}

fn simple_mac(key: &[u8], msg: &[u8]) -> String {
    let mut mac = <SimpleHmac<Quorix768> as Mac>::new_from_slice(key).unwrap();
    mac.update(msg);
    hex(&mac.finalize().into_bytes())
}

#[test]
fn every_hmac_case_and_the_generic_hmac_up_to_the_block() {
    let v = vectors();
    let mut generic_checked = 0;
    for case in cases(&v, "hmac") {
        let key = unhex(field(case, "key_hex"));
        let msg = unhex(field(case, "msg_hex"));
        let expected = field(case, "mac");
        assert_eq!(our_mac(&key, &msg), expected, "{}", case["id"]);
        let tag = unhex(expected);
        let mut verifier = Quorix768Hmac::new_from_slice(&key).unwrap();
        verifier.update(&msg);
        assert!(verifier.verify_slice(&tag).is_ok(), "{}", case["id"]);
        if key.len() <= quorix768::BLOCK_BYTES {
            assert_eq!(simple_mac(&key, &msg), expected, "{} by SimpleHmac", case["id"]);
            generic_checked += 1;
        }
    }
    assert!(generic_checked > 0);
}

/// For a key longer than the block both HMACs hash it, but the library keeps
/// the whole 96-byte digest as the padded key, while SimpleHmac cuts it to
/// the 64-byte block: SimpleHmac's MAC is the library's MAC under the key
/// made of the digest's first 64 bytes.
#[test]
fn a_key_longer_than_the_block_is_where_the_generic_hmac_differs() {
    let v = vectors();
    let case = cases(&v, "hmac").iter().find(|c| field(c, "id") == "hmac-k200-m63").unwrap();
    let key = unhex(field(case, "key_hex"));
    let msg = unhex(field(case, "msg_hex"));
    assert_eq!(key.len(), 200);
    let theirs = simple_mac(&key, &msg);
    assert_ne!(theirs, field(case, "mac"));
    let cut_digest = &Quorix768::digest(&key)[..quorix768::BLOCK_BYTES];
    assert_eq!(theirs, our_mac(cut_digest, &msg));
}

#[test]
fn a_wrong_tag_is_refused() {
    let mut mac = Quorix768Hmac::new_from_slice(b"key").unwrap();
    mac.update(b"message");
    let mut tag = mac.clone().finalize().into_bytes();
    tag[95] ^= 1;
    assert!(mac.clone().verify_slice(&tag).is_err());
    assert!(mac.verify_slice(&tag[..95]).is_err());
}
