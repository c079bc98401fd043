//! `cargo bench`: Quorix768 against sha2's Sha512, both through the `Digest`
//! trait (a fresh hasher per message), on 64-byte and 64 KiB messages.
//!
//! Each round times both hashes on the same message, in turn and in
//! alternating order, so that a drifting clock hits both alike; the figures
//! are the medians over the rounds, with the lowest and highest. Pin it to
//! one core for steady figures: `taskset -c 3 cargo bench`. Run by
//! `cargo test --benches`, it makes one pass of each as a check.
use std::time::{Duration, Instant};

use quorix768::{Digest, Quorix768};
use sha2::Sha512;

const SIZES: [usize; 2] = [64, 64 * 1024];
const ROUNDS: usize = 11;
const ROUND_TIME: Duration = Duration::from_millis(100);

/// Hashes `reps` messages, each differing in its first byte so that no
/// digest can be computed once for all; returns the time and a byte that
/// depends on every digest.
fn run<D: Digest>(message: &mut [u8], reps: u64) -> (Duration, u8) {
    let mut fold = 0u8;
    let start = Instant::now();
    for rep in 0..reps {
        message[0] = rep as u8;
        fold ^= D::digest(&*message)[0];
    }
    (start.elapsed(), fold)
}

/// Repetitions that take about ROUND_TIME.
fn calibrate<D: Digest>(message: &mut [u8]) -> u64 {
    let mut reps = 1u64;
    loop {
        let (elapsed, _) = run::<D>(message, reps);
        if elapsed >= ROUND_TIME / 4 {
            let scale = ROUND_TIME.as_secs_f64() / elapsed.as_secs_f64();
            return ((reps as f64 * scale) as u64).max(1);
        }
        reps *= 2;
    }
}

struct Figures {
    ns_per_byte: Vec<f64>,
}

impl Figures {
    fn median(&self) -> f64 {
        let mut v = self.ns_per_byte.clone();
        v.sort_by(|a, b| a.partial_cmp(b).unwrap());
        v[v.len() / 2]
    }
    fn low(&self) -> f64 {
        self.ns_per_byte.iter().cloned().fold(f64::INFINITY, f64::min)
    }
    fn high(&self) -> f64 {
        self.ns_per_byte.iter().cloned().fold(0.0, f64::max)
    }
}

fn main() {
    let benchmarking = std::env::args().any(|a| a == "--bench");
    let rounds = if benchmarking { ROUNDS } else { 1 };
    println!("quorix768 {} ({}), {} rounds", quorix768::library_version(), quorix768::implementation(), rounds);
    println!("size_bytes,hash,median_ns_per_byte,low,high,median_MiB_per_s");
    let mut fold = 0u8;
    for &size in &SIZES {
        let mut message: Vec<u8> = (0..size).map(|i| (131 * i + 17) as u8).collect();
        let (reps_q, reps_s) = if benchmarking {
            (calibrate::<Quorix768>(&mut message), calibrate::<Sha512>(&mut message))
        } else {
            (1, 1)
        };
        let mut q = Figures { ns_per_byte: Vec::new() };
        let mut s = Figures { ns_per_byte: Vec::new() };
        for round in 0..rounds {
            let per_byte = |(t, _): (Duration, u8), reps: u64| t.as_nanos() as f64 / (reps as f64 * size as f64);
            for &first in &[round % 2 == 0, round % 2 != 0] {
                if first {
                    let r = run::<Quorix768>(&mut message, reps_q);
                    fold ^= r.1;
                    q.ns_per_byte.push(per_byte(r, reps_q));
                } else {
                    let r = run::<Sha512>(&mut message, reps_s);
                    fold ^= r.1;
                    s.ns_per_byte.push(per_byte(r, reps_s));
                }
            }
        }
        for (name, f) in [("Quorix768", &q), ("Sha512", &s)] {
            let m = f.median();
            println!(
                "{},{},{:.3},{:.3},{:.3},{:.1}",
                size,
                name,
                m,
                f.low(),
                f.high(),
                1e9 / m / (1024.0 * 1024.0)
            );
        }
        println!("{},Quorix768/Sha512,{:.2}", size, q.median() / s.median());
    }
    // Uses every digest, so that none of the hashing is left out.
    println!("(fold {:02x})", fold);
}
