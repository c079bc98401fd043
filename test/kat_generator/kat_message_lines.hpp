// The source paths and line numbers that the KAT generator's error messages
// print ("... at test/kat_generator/KAT_CryptHash.c, line 305. ").  They are
// part of the messages' text: fixed, the same in every build, and unrelated
// to where the code sits in these files.  Nothing else in the generator
// names a line number.
#pragma once

namespace quorix::kat {

inline constexpr char kSuitesSource[] = "test/kat_generator/KAT_CryptHash.c";
inline constexpr char kGeneratorSource[] = "test/kat_generator/drng.c";

// The line of each message of one suite.  A suite without a save area has
// no save line; hash[k] is the line of its k-th CryptHash call that can fail
// (one call for KAT_2_12 and KAT_Loop, one per message for the large suites).
struct SuiteMessageLines {
    int folder;
    int open;
    int message_alloc;
    int save_alloc;
    int digest_alloc;
    int hash[3];
    int close;
};

inline constexpr SuiteMessageLines kLines2_12{263, 270, 283, 0, 291, {305, 0, 0}, 320};
inline constexpr SuiteMessageLines kLines2_23{346, 353, 366, 0, 374, {385, 399, 414}, 428};
inline constexpr SuiteMessageLines kLines2_33{454, 461, 474, 0, 482, {493, 507, 522}, 536};
inline constexpr SuiteMessageLines kLinesLoop{563, 570, 583, 590, 597, {606, 0, 0}, 632};

// The generator's allocation messages.
inline constexpr int kLineDerivationAlloc = 219;
inline constexpr int kLineSeedAlloc = 247;

}  // namespace quorix::kat
