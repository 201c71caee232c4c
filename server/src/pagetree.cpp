#include "pagetree.h"

#include <algorithm>

namespace aquor {

namespace {

bool byPath(const TreeFile& a, const TreeFile& b) { return a.path < b.path; }

// "a/b/" and "a/b" name the same folder; "" and "/" are the root.
std::string_view folderName(std::string_view dir) {
  if (!dir.empty() && dir.back() == '/') dir.remove_suffix(1);
  return dir;
}

// The prefix every path inside `dir` starts with: "" for the root, else "dir/".
std::string folderPrefix(std::string_view dir) {
  std::string prefix(folderName(dir));
  if (!prefix.empty()) prefix += '/';
  return prefix;
}

}  // namespace

PageTree::PageTree(std::vector<TreeFile> files) : files_(std::move(files)) {
  std::stable_sort(files_.begin(), files_.end(), byPath);
  // A path given twice keeps its first entry.
  files_.erase(
      std::unique(files_.begin(), files_.end(), [](const TreeFile& a, const TreeFile& b) { return a.path == b.path; }),
      files_.end());
}

std::optional<std::string_view> PageTree::file(std::string_view path) const {
  auto it = std::lower_bound(files_.begin(), files_.end(), TreeFile{path, {}}, byPath);
  if (it == files_.end() || it->path != path) return std::nullopt;
  return it->data;
}

bool PageTree::isDir(std::string_view path) const {
  const std::string prefix = folderPrefix(path);
  if (prefix.empty()) return true;
  auto it = std::lower_bound(files_.begin(), files_.end(), TreeFile{prefix, {}}, byPath);
  return it != files_.end() && it->path.starts_with(prefix);
}

std::vector<std::string> PageTree::list(std::string_view dir) const {
  const std::string prefix = folderPrefix(dir);
  std::vector<std::string> entries;
  // The files inside a folder are one sorted run, and cutting each at its
  // first "/" after the prefix keeps them sorted, so equal folder entries
  // are adjacent.
  for (auto it = std::lower_bound(files_.begin(), files_.end(), TreeFile{prefix, {}}, byPath);
       it != files_.end() && it->path.starts_with(prefix); ++it) {
    std::string_view rest = it->path.substr(prefix.size());
    const auto slash = rest.find('/');
    std::string entry(slash == std::string_view::npos ? rest : rest.substr(0, slash + 1));
    if (entry.empty() || entry == "/") continue;  // malformed "a//b" or "a/" paths
    if (entries.empty() || entries.back() != entry) entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace aquor
