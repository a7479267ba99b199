/*
 * Stores graded submissions in an SQLite database, with one row for a submission, one for each of
 * its cases, and a table of named values. open must succeed before the other methods are used, as
 * they share its connection. put replaces a submission together with its runs in one transaction,
 * and all reads everything back, taking the cases from the JSON in the detail column and not from
 * the columns beside it. Bind calls go unchecked, so methods rely on ok() and on the result of
 * step().
 */
#include "cases/grade/gradebook.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "cases/report/case_json.h"

namespace mxcalc_cases {

namespace {

// Run at each open, so it must leave existing tables alone; a column added here therefore also
// needs its own upgrade step in open. The key of runs allows a case once for a submission, so a
// duplicate makes put fail. Nothing links the tables, which is why put deletes old runs itself.
const char* const schema =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS submissions(name TEXT PRIMARY KEY, content_hash TEXT NOT NULL,"
    " options_key TEXT NOT NULL, build TEXT NOT NULL, build_output TEXT NOT NULL,"
    " score REAL NOT NULL, max_score REAL NOT NULL, group_scores TEXT NOT NULL,"
    " passed INTEGER NOT NULL, failed INTEGER NOT NULL, seconds REAL NOT NULL,"
    " mistakes TEXT NOT NULL, shrunk TEXT NOT NULL DEFAULT '[]');"
    "CREATE TABLE IF NOT EXISTS runs(submission TEXT NOT NULL, case_name TEXT NOT NULL,"
    " verdict TEXT NOT NULL, message TEXT NOT NULL, cpu_time REAL NOT NULL,"
    " peak_memory INTEGER NOT NULL, stderr_tail TEXT NOT NULL, detail TEXT NOT NULL,"
    " PRIMARY KEY(submission, case_name));";

// Used in both directions, and the names are what the database stores. Renaming one would make
// rows already written read back as not_run, the result for an unknown name.
const struct {
  build_result result;
  const char* name;
} build_names[] = {{build_result::none, "none"},
                   {build_result::ok, "built"},
                   {build_result::failed, "build-failed"},
                   {build_result::not_run, "not-run"}};

build_result build_result_of(const std::string& name) {
  for (const auto& b : build_names) {
    if (name == b.name) return b.result;
  }
  return build_result::not_run;
}

// A prepared statement, finalised at the end of its scope.
class statement {
 public:
  // A failed prepare leaves s_ null, which ok() reports; binding to a null statement is refused by
  // SQLite without harm. Parameters are numbered from 1, columns from 0.
  statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
  ~statement() { sqlite3_finalize(s_); }
  statement(const statement&) = delete;
  statement& operator=(const statement&) = delete;
  bool ok() const { return s_ != nullptr; }
  void text(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once. Callers pass temporaries, such as the
    // result of dump(), that are gone before step() runs.
    sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
  }
  void real(int i, double v) { sqlite3_bind_double(s_, i, v); }
  void integer(int i, long long v) { sqlite3_bind_int64(s_, i, v); }
  int step() { return sqlite3_step(s_); }
  std::string text_at(int i) const {
    // NULL reads as an empty string. The text is copied because SQLite's pointer is valid only
    // until the next step, and its length is taken from SQLite so that embedded zero bytes
    // survive.
    const unsigned char* p = sqlite3_column_text(s_, i);
    return p == nullptr ? std::string()
                        : std::string(reinterpret_cast<const char*>(p),
                                      static_cast<size_t>(sqlite3_column_bytes(s_, i)));
  }
  double real_at(int i) const { return sqlite3_column_double(s_, i); }
  long long integer_at(int i) const { return sqlite3_column_int64(s_, i); }

 private:
  sqlite3_stmt* s_ = nullptr;
};

}  // namespace

const char* build_result_name(build_result b) {
  for (const auto& n : build_names) {
    if (n.result == b) return n.name;
  }
  return "?";
}

gradebook::~gradebook() {
  // sqlite3_close refuses while a statement is still open. The statements here are locals,
  // finalised before their method returns.
  if (db_ != nullptr) sqlite3_close(db_);
}

bool gradebook::exec(const char* sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  *error = message != nullptr ? message : sqlite3_errmsg(db_);
  // The message belongs to SQLite's allocator, so it is copied into *error before it is released
  // here; freeing null does nothing.
  sqlite3_free(message);
  return false;
}

bool gradebook::open(const std::string& path, std::string* error) {
  // Even a failed open usually leaves a handle in db_. It supplies the error text here, and the
  // destructor closes it.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    *error = "cannot open " + path + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : "no memory");
    return false;
  }
  // Waits up to 10 seconds for a lock held by another connection before a statement fails as busy.
  sqlite3_busy_timeout(db_, 10000);
  // A transaction that returned is on the disk: a killed grade keeps it.
  if (!exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", error) || !exec(schema, error)) {
    *error = path + ": " + *error;
    return false;
  }
  // A gradebook from before submissions had their shrunk failures.
  statement columns(db_, "SELECT count(*) FROM pragma_table_info('submissions') WHERE name = ?");
  columns.text(1, "shrunk");
  // A count of 0 means the column is absent. The default '[]' lets older rows read back as having
  // no shrunk failures.
  if (columns.ok() && columns.step() == SQLITE_ROW && columns.integer_at(0) == 0 &&
      !exec("ALTER TABLE submissions ADD COLUMN shrunk TEXT NOT NULL DEFAULT '[]'", error)) {
    *error = path + ": " + *error;
    return false;
  }
  return true;
}

bool gradebook::set_meta(const std::string& key, const std::string& value, std::string* error) {
  statement s(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
  s.text(1, key);
  s.text(2, value);
  if (!s.ok() || s.step() != SQLITE_DONE) {
    *error = sqlite3_errmsg(db_);
    return false;
  }
  return true;
}

// A missing key, a failed query and a stored empty value all give an empty string, so callers
// cannot tell them apart.
std::string gradebook::meta(const std::string& key) const {
  statement s(db_, "SELECT value FROM meta WHERE key = ?");
  s.text(1, key);
  return s.ok() && s.step() == SQLITE_ROW ? s.text_at(0) : std::string();
}

bool gradebook::put(const graded_submission& g, std::string* error) {
  // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here,
  // before anything has been changed.
  if (!exec("BEGIN IMMEDIATE", error)) return false;
  bool ok = true;
  {
    // Without this, cases that are no longer in the submission would keep their old rows. The
    // block finalises the statement before the inserts start.
    statement gone(db_, "DELETE FROM runs WHERE submission = ?");
    gone.text(1, g.name);
    ok = gone.ok() && gone.step() == SQLITE_DONE;
  }
  for (const auto& c : g.cases) {
    if (!ok) break;
    statement run(db_,
                  "INSERT INTO runs(submission, case_name, verdict, message, cpu_time, "
                  "peak_memory, stderr_tail, detail) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    run.text(1, g.name);
    run.text(2, c.name);
    run.text(3, c.result.name());
    run.text(4, c.result.message);
    run.real(5, c.cpu_seconds);
    run.integer(6, c.peak_bytes);
    run.text(7, c.stderr_tail);
    // The texts may hold bytes that are not valid UTF-8. By default dump() throws on those; the
    // replace handler writes a replacement character, so the row can still be stored.
    run.text(8, case_json(c).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    ok = run.ok() && run.step() == SQLITE_DONE;
  }
  if (ok) {
    statement sub(db_,
                  "INSERT OR REPLACE INTO submissions(name, content_hash, options_key, build, "
                  "build_output, score, max_score, group_scores, passed, failed, seconds, "
                  "mistakes, shrunk) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sub.text(1, g.name);
    sub.text(2, g.content_hash);
    sub.text(3, g.key);
    sub.text(4, build_result_name(g.build));
    sub.text(5, g.build_output);
    sub.real(6, g.score);
    sub.real(7, g.max_score);
    sub.text(8, nlohmann::json(g.group_scores).dump());
    sub.integer(9, g.passed);
    sub.integer(10, g.failed);
    sub.real(11, g.seconds);
    sub.text(12, nlohmann::json(g.mistakes).dump());
    // The field names must match those all() looks up, since a name it does not find reads back as
    // an empty string.
    nlohmann::json shrunk = nlohmann::json::array();
    for (const auto& f : g.shrunk) {
      shrunk.push_back({{"case", f.case_name},
                        {"verdict", f.verdict},
                        {"message", f.message},
                        {"instance", f.instance},
                        {"expected", f.expected},
                        {"got", f.got}});
    }
    sub.text(13, shrunk.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    ok = sub.ok() && sub.step() == SQLITE_DONE;
  }
  // The error text is taken before the rollback, which would overwrite it on the connection. The
  // rollback's own error is dropped so that the caller sees the first cause.
  if (!ok) {
    *error = sqlite3_errmsg(db_);
    std::string ignored;
    exec("ROLLBACK", &ignored);
    return false;
  }
  return exec("COMMIT", error);
}

// The outputs are set only when a row is found. A failed query also gives false, so it looks like
// a submission that is not yet graded.
bool gradebook::graded(const std::string& name, std::string* content_hash, std::string* key) const {
  statement s(db_, "SELECT content_hash, options_key FROM submissions WHERE name = ?");
  s.text(1, name);
  if (!s.ok() || s.step() != SQLITE_ROW) return false;
  *content_hash = s.text_at(0);
  *key = s.text_at(1);
  return true;
}

// Appends to *list without clearing it, in order of name.
bool gradebook::all(std::vector<graded_submission>* list, std::string* error) const {
  statement subs(
      db_,
      "SELECT name, content_hash, options_key, build, build_output, score, "
      "max_score, group_scores, passed, failed, seconds, mistakes, shrunk FROM submissions "
      "ORDER BY name");
  if (!subs.ok()) {
    *error = sqlite3_errmsg(db_);
    return false;
  }
  while (subs.step() == SQLITE_ROW) {
    graded_submission g;
    g.name = subs.text_at(0);
    g.content_hash = subs.text_at(1);
    g.key = subs.text_at(2);
    g.build = build_result_of(subs.text_at(3));
    g.build_output = subs.text_at(4);
    g.score = subs.real_at(5);
    g.max_score = subs.real_at(6);
    // With exceptions turned off, text that is not JSON gives a discarded value that is not an
    // array, so the list stays empty. An entry that is not a number becomes 0 and is not skipped,
    // which keeps later scores at their group's position.
    nlohmann::json groups = nlohmann::json::parse(subs.text_at(7), nullptr, false);
    if (groups.is_array()) {
      for (const auto& v : groups) g.group_scores.push_back(v.is_number() ? v.get<double>() : 0);
    }
    g.passed = static_cast<int>(subs.integer_at(8));
    g.failed = static_cast<int>(subs.integer_at(9));
    g.seconds = subs.real_at(10);
    nlohmann::json matched = nlohmann::json::parse(subs.text_at(11), nullptr, false);
    if (matched.is_array()) {
      for (const auto& v : matched) {
        if (v.is_string()) g.mistakes.push_back(v.get<std::string>());
      }
    }
    nlohmann::json shrunk = nlohmann::json::parse(subs.text_at(12), nullptr, false);
    if (shrunk.is_array()) {
      for (const auto& f : shrunk) {
        if (!f.is_object()) continue;
        auto text = [&](const char* key) {
          return f.contains(key) && f[key].is_string() ? f[key].get<std::string>() : std::string();
        };
        // Filled by position, so this order must follow the order of the fields in the struct.
        g.shrunk.push_back({text("case"), text("verdict"), text("message"), text("instance"),
                            text("expected"), text("got")});
      }
    }
    // A second query runs inside the first; SQLite allows several open statements on one
    // connection.
    statement one(db_, "SELECT detail FROM runs WHERE submission = ? ORDER BY case_name");
    one.text(1, g.name);
    while (one.step() == SQLITE_ROW) {
      case_report c;
      // A row whose detail cannot be turned back into a report is left out, while the submission's
      // stored passed and failed counts stay as they were.
      if (case_from_json(nlohmann::json::parse(one.text_at(0), nullptr, false), &c)) {
        g.cases.push_back(std::move(c));
      }
    }
    list->push_back(std::move(g));
  }
  return true;
}

}  // namespace mxcalc_cases
