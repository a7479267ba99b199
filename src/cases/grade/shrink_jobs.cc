/*
 * Runs each shrink search in a thread of its own and hands its candidate runs to the thread that
 * drives the stream. A candidate passes through flags under one mutex: the search sets asking,
 * next_request sets given, and ended stores the outcome and sets answered, which wakes the search
 * to judge it. A search that ends sets finished, and take_finished joins its thread before reading
 * the result. cancel frees the searches that wait, which the destructor relies on to join them.
 */
#include "cases/grade/shrink_jobs.h"

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

#include "cases/check/verdict.h"
#include "cases/set/set_files.h"

namespace mxcalc_cases {

struct shrink_jobs::job {
  shrink_order order;
  std::thread thread;
  // Guarded by the mutex:
  bool asking = false;    // a candidate waits for its run
  bool given = false;     // that run was given to the stream
  bool answered = false;  // and has ended
  run_outcome outcome;
  bool finished = false;  // the search has ended
  bool taken = false;     // by take_finished
  // The thread's own until it has finished:
  shrink_result result;
  bool written = true;
};

shrink_jobs::shrink_jobs(size_t first_job) : first_job_(first_job) {}

shrink_jobs::~shrink_jobs() {
  cancel();
  for (auto& j : jobs_) {
    if (j->thread.joinable()) j->thread.join();
  }
}

void shrink_jobs::start(shrink_order order, const volatile std::sig_atomic_t* stop) {
  // Each job is allocated on its own, so the pointer its thread holds stays valid when jobs_
  // grows.
  jobs_.push_back(std::make_unique<job>());
  job* j = jobs_.back().get();
  j->order = std::move(order);
  // The thread takes no signal: they are the stream's thread's to see.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  // A new thread inherits the signal mask of the one that creates it, so the signals must be
  // blocked before this line and restored only after it.
  j->thread = std::thread(&shrink_jobs::search, this, j, stop);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void shrink_jobs::search(job* j, const volatile std::sig_atomic_t* stop) {
  auto run = [&](const std::string& text, const reference& ref, candidate_run* c) {
    if (!write_file(j->order.input_path, text)) {
      j->written = false;
      return false;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (cancelled_) return false;
    j->asking = true;
    // Both flags may still hold the previous candidate's state: given would keep next_request from
    // handing out this run, and answered would end the wait at once.
    j->given = false;
    j->answered = false;
    changed_.notify_all();
    changed_.wait(lock, [&] { return j->answered || cancelled_; });
    j->asking = false;
    if (!j->answered) return false;
    run_outcome outcome = std::move(j->outcome);
    // Judging works on a local outcome, so the mutex is released first and the other searches and
    // the stream go on meanwhile.
    lock.unlock();
    c->result = judge(outcome, ref, j->order.plan->limits, j->order.program_name);
    c->out = std::move(outcome.out);
    c->err = std::move(outcome.err);
    return true;
  };
  shrink_bounds bounds;
  bounds.max_runs = j->order.max_runs;
  bounds.deadline = j->order.deadline;
  bounds.stop = stop;
  j->result =
      shrink_failure(j->order.text, run, bounds, [](const char*, size_t, size_t, size_t) {});
  std::lock_guard<std::mutex> lock(mutex_);
  j->finished = true;
  changed_.notify_all();
}

bool shrink_jobs::next_request(run_request* r) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < jobs_.size(); ++i) {
    job& j = *jobs_[i];
    if (j.asking && !j.given) {
      j.given = true;
      *r = {j.order.plan, first_job_ + i, j.order.input_path};
      return true;
    }
  }
  return false;
}

bool shrink_jobs::ended(size_t job_number, const run_outcome& outcome) {
  // Numbers below first_job_ are the caller's own runs. With first_job_ at 100, run 102 belongs to
  // jobs_[2]; jobs_ is never shortened, so the number stays right.
  if (job_number < first_job_) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  job& j = *jobs_.at(job_number - first_job_);
  j.outcome = outcome;
  j.answered = true;
  changed_.notify_all();
  return true;
}

bool shrink_jobs::busy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& j : jobs_) {
    if (!j->taken) return true;
  }
  return false;
}

void shrink_jobs::wait(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait_for(lock, timeout, [&] {
    for (const auto& j : jobs_) {
      if ((j->asking && !j->given) || (j->finished && !j->taken)) return true;
    }
    return cancelled_;
  });
}

std::vector<finished_shrink> shrink_jobs::take_finished() {
  std::vector<job*> done;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& j : jobs_) {
      if (j->finished && !j->taken) {
        j->taken = true;
        done.push_back(j.get());
      }
    }
  }
  std::vector<finished_shrink> out;
  for (job* j : done) {
    // The thread writes result and written without the mutex, so they may be read only after this
    // join.
    j->thread.join();
    out.push_back({j->order, j->result, j->written});
  }
  return out;
}

void shrink_jobs::cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  cancelled_ = true;
  changed_.notify_all();
}

}  // namespace mxcalc_cases
