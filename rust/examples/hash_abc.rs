use quorix768::{Digest, Mac, Quorix768, Quorix768Hmac};

fn main() {
    println!("{:x}", Quorix768::digest(b"abc"));
    let mut mac = Quorix768Hmac::new_from_slice(b"key").unwrap();
    mac.update(b"The quick brown fox jumps over the lazy dog");
    println!("{:x}", mac.finalize().into_bytes());
}
