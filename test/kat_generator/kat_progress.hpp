// Progress of a KAT run, for a person watching a terminal: one line, redrawn
// a few times a second, with the suite, the share of its work done and the
// time elapsed; at the end one line naming the folder and the files written.
// The display is off unless the program switches it on (it does so only when
// standard error is a terminal), so scripts and logs see nothing of it.
//
// The suites report real work done (records, bytes generated and hashed,
// chained hashes); a thread of its own draws, so that the elapsed time keeps
// moving through a single long hash and the suites pay one atomic store per
// report.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace quorix::kat {

// Switches the display on for a run of `suites` suites: it draws to `out`
// every `interval_ms` milliseconds while a suite works.  All other calls do
// nothing while the display is off.
void progress_start(std::FILE *out, int suites, int interval_ms = 250);

// A suite starts work of `total` units.
void progress_suite_begin(std::string_view suite, uint64_t total);

// `done` of the current suite's units are done.
void progress_set(uint64_t done);

// Units of the current suite that another thread does count `*more` of them
// (null: none); they add to the units set above.  The next suite starts
// without them.
void progress_follow(const std::atomic<uint64_t> *more);

// A message follows: stop drawing and leave the line as it is, so that the
// message (which starts with a line feed) shows below it.
void progress_pause();

// The suite's work is over: clear its line unless a message followed it.
void progress_suite_end();

// `file_name` is complete under its final name.
void progress_file_written(const char *file_name);

// Stops the display; if files were written, prints one line naming them and
// the absolute path of `folder`.
void progress_finish(const char *folder);

}  // namespace quorix::kat
