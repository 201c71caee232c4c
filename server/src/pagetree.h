// The read-only tree of pages, fonts and the icon compiled into the executable.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace aquor {

// One file of the tree; `path` is relative to the tree's root, with "/" as the
// separator and no leading slash ("index.html", "fuentes/OFL.txt").
struct TreeFile {
  std::string_view path;
  std::string_view data;
};

class PageTree {
 public:
  PageTree() = default;
  explicit PageTree(std::vector<TreeFile> files);  // any order; sorted here

  // The bytes of a file, or nothing when `path` names no file.
  std::optional<std::string_view> file(std::string_view path) const;
  // True for "" (the root) and for every folder that holds a file.
  bool isDir(std::string_view path) const;
  // Entry names directly inside a folder, sorted; folders end with "/".
  std::vector<std::string> list(std::string_view dir) const;
  std::size_t size() const { return files_.size(); }

 private:
  std::vector<TreeFile> files_;  // sorted by path
};

// The tree produced by the page build (generated source).
std::span<const TreeFile> embeddedFiles();
const PageTree& embeddedTree();

}  // namespace aquor
