// The gradebook: an SQLite database of a class's grading. It holds the
// set's fingerprint and the options graded with, and for each submission
// its content hash, build result, score and time and each run's result. A
// submission is written in one transaction once all its runs have ended, so
// a grade that is interrupted (Ctrl-C, SIGKILL, a full disk) loses nothing
// written, and one run again goes on from there.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cases/report/case_report.h"

struct sqlite3;

namespace mxcalc_cases {

enum class build_result { none, ok, failed, not_run };
const char* build_result_name(build_result b);

// The smallest instance found that fails as a case did: the first failure
// of each verdict kind in a visible group is shrunk.
struct shrunk_failure {
  std::string case_name;  // the case it was shrunk from
  std::string verdict;    // the kind's name
  std::string message;    // on the instance
  std::string instance;
  // Of the stream the verdict is about (standard output, or error for a
  // wrong error output): mxcalc's and the program's, as they were.
  std::string expected, got;
};

struct graded_submission {
  std::string name;
  std::string content_hash;
  std::string key;  // the set and the options it was graded with
  build_result build = build_result::none;
  std::string build_output;  // a failed build's last lines, or why it could not run
  double score = 0, max_score = 0;
  std::vector<double> group_scores;  // in the groups' order
  int passed = 0, failed = 0;
  double seconds = 0;
  // The typical mistakes (model/solver_model.h) whose answers are this
  // submission's on every case, where it failed one: their names.
  std::vector<std::string> mistakes;
  std::vector<shrunk_failure> shrunk;
  std::vector<case_report> cases;
};

class gradebook {
 public:
  gradebook() = default;
  ~gradebook();
  gradebook(const gradebook&) = delete;
  gradebook& operator=(const gradebook&) = delete;

  // Opens (or makes) the database; false with the error.
  bool open(const std::string& path, std::string* error);

  bool set_meta(const std::string& key, const std::string& value, std::string* error);
  std::string meta(const std::string& key) const;

  // Replaces the submission and its runs in one transaction.
  bool put(const graded_submission& s, std::string* error);
  // Every submission, by name, with its runs.
  bool all(std::vector<graded_submission>* list, std::string* error) const;
  // The submission's content hash and key where it was graded, else false.
  bool graded(const std::string& name, std::string* content_hash, std::string* key) const;

 private:
  bool exec(const char* sql, std::string* error);
  sqlite3* db_ = nullptr;
};

}  // namespace mxcalc_cases
