#include "cases/set_files.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cases/commands.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

int list_cases(const fs::path& dir, std::vector<std::string>* names) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) return setup_error("no such directory: " + dir.string());
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    if (entry.path().extension() == ".in") names->push_back(entry.path().stem().string());
  }
  if (names->empty()) return setup_error("no cases (NNN.in) in " + dir.string());
  // Numeric order: shorter digit strings first, then as text.
  std::sort(names->begin(), names->end(), [](const std::string& x, const std::string& y) {
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  return 0;
}

bool has_references(const fs::path& base) {
  for (const char* ext : {".out", ".err", ".status"}) {
    if (!fs::exists(base.string() + ext)) return false;
  }
  return true;
}

bool read_file(const fs::path& path, std::string* text) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::stringstream all;
  all << f.rdbuf();
  *text = all.str();
  return true;
}

fingerprint fingerprint_of(const fs::path& dir) {
  fingerprint files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    std::ifstream f(entry.path(), std::ios::binary);
    char block[1 << 16];
    while (f.read(block, sizeof block) || f.gcount() > 0) {
      for (std::streamsize i = 0; i < f.gcount(); ++i) {
        hash = (hash ^ static_cast<unsigned char>(block[i])) * 1099511628211ull;
      }
    }
    files[entry.path().filename().string()] = f.bad() ? 0 : hash;
  }
  return files;
}

std::vector<std::string> changed_files(const fingerprint& before, const fingerprint& after) {
  std::vector<std::string> names;
  for (const auto& [name, hash] : before) {
    auto now = after.find(name);
    if (now == after.end() || now->second != hash) names.push_back(name);
  }
  for (const auto& [name, hash] : after) {
    if (before.count(name) == 0) names.push_back(name);
  }
  return names;
}

}  // namespace mxcalc_cases
