/*
 * Builds a set's new state in a folder beside it and swaps that folder in. add_cases copies the
 * set into a folder from folder_beside, adds the new cases with write_cases, brings the groups
 * file and the manifest up to date there, and only then calls put_in_place. Until that last step
 * the set itself is only read, so a failure before it needs no more than removing the copy.
 */
#include "cases/set/set_writer.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cases/os/system_calls.h"
#include "cases/set/case_files.h"
#include "cases/set/case_lists.h"
#include "cases/set/groups.h"
#include "cases/set/set_files.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

fs::path folder_beside(const fs::path& dir) {
  // Made absolute first, because a bare name such as "set" has an empty parent path. Sharing the
  // parent lets the folder be renamed into place.
  fs::path parent = fs::absolute(dir).parent_path();
  std::string pattern =
      (parent / ("." + fs::absolute(dir).filename().string() + ".new-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  // mkdtemp's folder is private to its owner.
  mode_t mask = umask(0);
  // The mask can only be read by setting it, so it is put back at once. With a mask of 022 the
  // folder gets mode 0755.
  umask(mask);
  chmod(pattern.c_str(), 0777 & ~mask);
  return pattern;
}

bool put_in_place(const fs::path& from, const fs::path& dir) {
  std::error_code error;
  if (!fs::exists(dir, error)) return std::rename(from.c_str(), dir.c_str()) == 0;
  if (!exchange_paths(from.string(), dir.string())) {
    // Without an atomic swap: the old set aside, the new in its place.
    fs::path old = from.string() + "-old";
    if (std::rename(dir.c_str(), old.c_str()) != 0) return false;
    // If the second rename fails, the old set is moved back before the function returns. The old
    // set is deleted only once the new one stands at dir.
    if (std::rename(from.c_str(), dir.c_str()) != 0) {
      std::rename(old.c_str(), dir.c_str());
      return false;
    }
    fs::remove_all(old, error);
    return true;
  }
  fs::remove_all(from, error);  // the old set, now at from
  return true;
}

bool write_cases(const fs::path& dir, const std::vector<made_case>& cases,
                 const std::vector<std::string>& names, std::vector<std::string>* written,
                 std::string* failed_at) {
  // names must hold at least as many entries as cases; entry i names case i.
  for (size_t i = 0; i < cases.size(); ++i) {
    const made_case& c = cases[i];
    fs::path base = dir / names[i];
    *failed_at = base.string();
    // The seed file has room for one kind: the breakage if there is one, otherwise the variation,
    // which may be empty.
    const std::string& kind = c.broken.empty() ? c.varied : c.broken;
    if (!write_made_case(base, c.input, c.seed, kind, written) ||
        !write_references(base, c.expected, written)) {
      return false;
    }
  }
  return true;
}

namespace {

// Names for count cases after existing: numbered on from the largest
// number, as wide as the widest numbered name (3 at the least).
std::vector<std::string> names_after(const std::vector<set_case>& existing, size_t count) {
  long last = 0;
  size_t width = 3;
  for (const auto& c : existing) {
    bool numbered = !c.name.empty() && std::all_of(c.name.begin(), c.name.end(),
                                                   [](char ch) { return ch >= '0' && ch <= '9'; });
    if (!numbered) continue;
    last = std::max(last, case_number(c.name));
    width = std::max(width, c.name.size());
  }
  std::vector<std::string> names;
  for (size_t i = 1; i <= count; ++i) {
    std::string digits = std::to_string(last + static_cast<long>(i));
    // After 099 comes 100, and after 999 comes 1000: the min keeps the unsigned subtraction from
    // wrapping when a number outgrows the width.
    names.push_back(std::string(width - std::min(width, digits.size()), '0') + digits);
  }
  return names;
}

}  // namespace

bool add_cases(const fs::path& dir, const std::vector<set_case>& existing,
               const std::vector<made_case>& more, std::vector<std::string>* names,
               std::string* error) {
  std::vector<std::string> made = read_manifest(dir);
  std::error_code e;
  bool has_groups = fs::exists(fs::symlink_status(dir / groups_name, e));
  // The manifest tells a groups file that was made, and can be made again, from one a user wrote.
  bool made_groups_file = std::find(made.begin(), made.end(), groups_name) != made.end();
  if (has_groups && !made_groups_file) {
    *error = (dir / groups_name).string() +
             " was not made by mxcalc-cases: the new cases would be in no group (add a line "
             "for them, or extend a copy of the set without it)";
    return false;
  }
  *names = names_after(existing, more.size());
  fs::path fresh = folder_beside(dir);
  if (fresh.empty()) {
    *error = "cannot make a folder beside " + dir.string() + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> written;
  std::string failed_at = fresh.string();
  // Links are copied as links, so the copy does not take in what they point to.
  fs::copy(dir, fresh, fs::copy_options::recursive | fs::copy_options::copy_symlinks, e);
  bool ok = !e && write_cases(fresh, more, *names, &written, &failed_at);
  if (ok && made_groups_file) {
    std::vector<bool> broken;
    broken.reserve(existing.size() + more.size());
    // made_groups numbers cases by position, so the existing ones go in first, in the set's order,
    // and the new ones after them.
    for (const auto& c : existing) broken.push_back(!c.breakage.empty());
    for (const auto& c : more) broken.push_back(!c.broken.empty());
    failed_at = (fresh / groups_name).string();
    ok = write_file(fresh / groups_name, groups_text(made_groups(broken)));
  }
  if (ok) {
    failed_at = (fresh / manifest_name).string();
    ok = add_to_manifest(fresh, written);
  }
  if (ok) {
    failed_at = dir.string();
    ok = put_in_place(fresh, dir);
  }
  if (!ok) {
    // The file as it would have been named in dir.
    if (failed_at.rfind(fresh.string(), 0) == 0) {
      // The copy is about to be removed, so its path would mean nothing to the user.
      failed_at = dir.string() + failed_at.substr(fresh.string().size());
    }
    *error = "cannot write " + failed_at + ": " + std::strerror(e ? e.value() : errno) + " (" +
             dir.string() + " is as it was)";
    // This call overwrites e, so it has to come after the message that reports it.
    fs::remove_all(fresh, e);
  }
  return ok;
}

}  // namespace mxcalc_cases
