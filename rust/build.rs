// Builds the C library quorix768 from the source tree this crate sits in
// (the folder above it) and links it statically; with the feature
// `system-library`, links the installed library that pkg-config finds.
use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    if env::var_os("CARGO_FEATURE_SYSTEM_LIBRARY").is_some() {
        link_installed_library();
    } else {
        build_from_tree();
    }
}

fn fail(message: &str) -> ! {
    eprintln!("error: {}", message);
    std::process::exit(1);
}

fn build_from_tree() {
    let crate_dir = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").unwrap());
    let tree = crate_dir.parent().unwrap().to_path_buf();
    let top = tree.join("CMakeLists.txt");
    let top_text = fs::read_to_string(&top).unwrap_or_else(|_| {
        fail(&format!(
            "{}: not found; the crate builds the C library from the tree it sits in \
             (keep rust/ inside the quorix source tree), or links an installed one with \
             the feature system-library",
            top.display()
        ))
    });
    check_version(&tree);

    // The library's sources: the top-level build, its CMake modules and
    // headers, the library itself, the shared code and every implementation
    // folder (the one list of them is in the top CMakeLists.txt).
    let mut watched: Vec<PathBuf> = ["CMakeLists.txt", "crypt_hash_shim.cpp", "cmake", "include", "lib", "common"]
        .iter()
        .map(|p| tree.join(p))
        .collect();
    watched.extend(implementation_folders(&top_text).into_iter().map(|f| tree.join(f)));
    for path in &watched {
        println!("cargo:rerun-if-changed={}", path.display());
    }

    // Release whatever the crate's profile: an unoptimised hash is about ten
    // times slower, and the library's own tests cover its build.  Only the
    // static library is built; nothing is installed.
    let out = cmake::Config::new(&tree)
        .profile("Release")
        .define("QUORIX_LIBRARY_ONLY", "ON")
        .define("QUORIX_OPTIMIZE_HASH_UNITS", "ON")
        .define("QUORIX_TESTS", "OFF")
        .build_target("quorix768_static")
        .build();
    let lib_dir = out.join("build").join("lib");
    println!("cargo:rustc-link-search=native={}", lib_dir.display());
    println!("cargo:rustc-link-lib=static=quorix768");
}

/// The folders named by `set(QUORIX_IMPLEMENTATION_FOLDERS ...)`.
fn implementation_folders(top_text: &str) -> Vec<String> {
    let start = "set(QUORIX_IMPLEMENTATION_FOLDERS";
    let line = top_text
        .lines()
        .find(|l| l.trim_start().starts_with(start))
        .unwrap_or_else(|| fail(&format!("the top CMakeLists.txt has no `{} ...)` line", start)));
    let list = line.trim_start()[start.len()..].split(')').next().unwrap();
    list.split_whitespace().map(String::from).collect()
}

/// The crate carries the library's version: a new version of the library
/// changes it here too.
fn check_version(tree: &Path) {
    let header = tree.join("include/quorix/quorix768.h");
    let text = fs::read_to_string(&header)
        .unwrap_or_else(|e| fail(&format!("{}: {}", header.display(), e)));
    let key = "#define QUORIX768_VERSION_STRING \"";
    let version = text
        .lines()
        .find_map(|l| l.strip_prefix(key))
        .and_then(|rest| rest.split('"').next())
        .unwrap_or_else(|| fail(&format!("{}: no QUORIX768_VERSION_STRING", header.display())));
    let ours = env::var("CARGO_PKG_VERSION").unwrap();
    if version != ours {
        fail(&format!(
            "the crate's version {} is not the library's {} ({}): set it in rust/Cargo.toml",
            ours,
            version,
            header.display()
        ));
    }
}

fn link_installed_library() {
    println!("cargo:rerun-if-env-changed=PKG_CONFIG_PATH");
    // The calls the crate uses are those of this minor version.
    let minimum = format!(
        "{}.{}.0",
        env::var("CARGO_PKG_VERSION_MAJOR").unwrap(),
        env::var("CARGO_PKG_VERSION_MINOR").unwrap()
    );
    let output = Command::new("pkg-config")
        .args(["--libs-only-L", &format!("quorix768 >= {}", minimum)])
        .output()
        .unwrap_or_else(|e| fail(&format!("pkg-config: {} (Debian: apt-get install pkg-config)", e)));
    if !output.status.success() {
        fail(&format!(
            "pkg-config found no quorix768 {} or later: install the library, and set \
             PKG_CONFIG_PATH to <prefix>/lib/pkgconfig for a prefix pkg-config does not search",
            minimum
        ));
    }
    for flag in String::from_utf8_lossy(&output.stdout).split_whitespace() {
        if let Some(dir) = flag.strip_prefix("-L") {
            println!("cargo:rustc-link-search=native={}", dir);
        }
    }
    println!("cargo:rustc-link-lib=quorix768");
}
