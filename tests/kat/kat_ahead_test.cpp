// Work done ahead on a second core (kat_auto): a job is done once, by the
// helper or by whoever needs it first, never twice; a stopped helper leaves
// its job to be done again; and the KAT_Loop suite computes its chain itself
// when the job's own generator could not be instantiated, quietly.
#include "test/kat_generator/kat_ahead.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "test/kat_generator/KAT_CryptHash.hpp"
#include "tests/kat/alloc_fault.hpp"
#include "tests/kat/kat_test_support.hpp"

namespace {

using quorix::kat::AheadJob;

// Waits (up to a minute) until `condition` holds.
template <class Condition>
bool eventually(Condition condition) {
    for (int i = 0; i < 60000 && !condition(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}

TEST(AheadJob, DoneOnceWhoeverGetsToItFirst) {
    std::atomic<int> runs_a{0}, runs_b{0};
    std::atomic<std::thread::id> ran_b_on{};
    AheadJob a([&](const std::atomic<bool> *) {
        ++runs_a;
        return true;
    });
    AheadJob b([&](const std::atomic<bool> *) {
        ++runs_b;
        ran_b_on = std::this_thread::get_id();
        return true;
    });
    // Nobody started b: this thread does it.
    b.get();
    EXPECT_EQ(runs_b, 1);
    EXPECT_EQ(ran_b_on.load(), std::this_thread::get_id());
    quorix::kat::AheadHelper helper;
    // The helper does a, and skips b, which is done.
    helper.start({&a, &b});
    ASSERT_TRUE(eventually([&] { return runs_a == 1; }));
    helper.stop();
    a.get();
    b.get();
    EXPECT_EQ(runs_a, 1);
    EXPECT_EQ(runs_b, 1);
}

// A job that the helper is at: get() waits for it instead of doing it again.
TEST(AheadJob, WaitsForTheHelper) {
    std::atomic<bool> started{false}, release{false};
    std::atomic<int> runs{0};
    int result = 0;
    AheadJob job([&](const std::atomic<bool> *) {
        ++runs;
        started = true;
        while (!release) std::this_thread::yield();
        result = 42;
        return true;
    });
    quorix::kat::AheadHelper helper;
    helper.start({&job});
    ASSERT_TRUE(eventually([&] { return started.load(); }));
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release = true;
    });
    job.get();
    EXPECT_EQ(result, 42);  // the helper's result is visible here
    EXPECT_EQ(runs, 1);
    releaser.join();
    helper.stop();
}

// Stopping the helper cuts its job short and runs no later job; whoever
// needs them then does them, to the end (no stop flag).
TEST(AheadJob, AStoppedJobIsDoneAgainByWhoeverNeedsIt) {
    std::atomic<bool> started{false};
    std::atomic<int> stopped_runs{0}, complete_runs{0}, later_runs{0};
    AheadJob job([&](const std::atomic<bool> *stop) {
        started = true;
        if (stop != nullptr) {
            while (!stop->load()) std::this_thread::yield();
            ++stopped_runs;
            return false;
        }
        ++complete_runs;
        return true;
    });
    AheadJob later([&](const std::atomic<bool> *) {
        ++later_runs;
        return true;
    });
    quorix::kat::AheadHelper helper;
    helper.start({&job, &later});
    ASSERT_TRUE(eventually([&] { return started.load(); }));
    helper.stop();
    EXPECT_EQ(stopped_runs, 1);
    EXPECT_EQ(later_runs, 0);
    job.get();
    later.get();
    EXPECT_EQ(complete_runs, 1);
    EXPECT_EQ(later_runs, 1);
}

// The last line but one of KAT_Loop_Quorix_768.txt, a known answer.
const std::string kLoopDigestLine =
    "Dst = "
    "067EC0D5CA2BDECA46BC29080E0B2DD8209C9CFC45421A1CAC40896A560652AF879280DD8FCB77EE54BA2FB62762BE"
    "2832C2421F797C151662C028687E628BCDC208E2EE8BE63CB4AB3D8083FA86CE7D97581E5A73A08D82843364C8AC71"
    "F843";

// The chain's job instantiates a generator of its own, after the suite's.
// When that fails, the suite computes the chain itself: the same file, no
// message (the failure is not the suite's), status 0.
TEST(KatAheadSuites, LoopComputesItsChainWhenTheJobCannotGenerate) {
    quorix::kat_test::ScratchFolder scratch;
    quorix::kat_test::StderrCapture err;
    // The suite's three buffers and five allocations of its generator, then
    // the first of the job's generator.
    quorix::kat_test::fail_nth_allocation(9);
    const int result = gen_KAT_Loop();
    const long allocations = quorix::kat_test::allocations_seen();
    quorix::kat_test::fail_nth_allocation(0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err.text(), "");
    EXPECT_GE(allocations, 9);
    const std::string file =
        quorix::kat_test::read_file(std::filesystem::path("output") / "KAT_Loop_Quorix_768.txt");
    EXPECT_NE(file.find("\n" + kLoopDigestLine + "\n\n"), std::string::npos) << file.substr(0, 80);
}

}  // namespace
