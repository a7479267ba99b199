// Shrinks beside a stream of runs (box/runner.h run_stream): each shrink
// searches in a thread of its own, and each run of a candidate is a request
// the stream takes like any case's, in a slot of its own, while the thread
// waits for its end. So a class's shrinks share the slots with its cases,
// and a slow shrink holds up no other submission. The threads only ask:
// every run is started, read and reaped by the stream's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cases/box/runner.h"
#include "cases/shrink/failure_shrink.h"

namespace mxcalc_cases {

// One failing case to shrink.
struct shrink_order {
  size_t owner = 0;                // whose (the caller's number: a submission's)
  const run_plan* plan = nullptr;  // the program's; it outlives the shrink
  std::string program_name;        // as the messages name it
  std::string case_name;
  std::string text;        // the case's input
  std::string input_path;  // where each candidate is written for its run
  std::chrono::steady_clock::time_point deadline;
  size_t max_runs = 500;
};

struct finished_shrink {
  shrink_order order;
  shrink_result result;
  bool written = true;  // false: a candidate could not be written
};

class shrink_jobs {
 public:
  // Job numbers of the stream from first_job on are the shrinks' runs.
  explicit shrink_jobs(size_t first_job);
  ~shrink_jobs();  // cancels those under way and waits for their threads
  shrink_jobs(const shrink_jobs&) = delete;
  shrink_jobs& operator=(const shrink_jobs&) = delete;

  void start(shrink_order order, const volatile std::sig_atomic_t* stop);

  // A run a shrink waits for, not yet given out: true with *r.
  bool next_request(run_request* r);
  // Whether job is a shrink's run; if so, its outcome goes to that shrink.
  bool ended(size_t job, const run_outcome& outcome);
  // Whether a shrink is under way (not yet taken by take_finished).
  bool busy() const;
  // Waits until a shrink asks for a run or ends, at most for timeout.
  void wait(std::chrono::milliseconds timeout);
  // The shrinks that ended since the last call, their threads joined.
  std::vector<finished_shrink> take_finished();
  // Ends every shrink: their waits return, their searches stop.
  void cancel();

 private:
  struct job;
  void search(job* j, const volatile std::sig_atomic_t* stop);

  size_t first_job_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<job>> jobs_;
  bool cancelled_ = false;
};

}  // namespace mxcalc_cases
