// A temporary directory tree for file tests, removed with everything below it (links are removed, not
// followed), and a scope that sets the base directory and puts the old one back.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dwr/files/dwr_path.h"

// Gives a test its own uniquely named folder under /tmp and builds, links and reads files in it by
// paths relative to that root. The base scope is separate: it can point the program's base
// directory at such a tree, and should then be declared after it, so the old base is back before
// the folder goes.
class DwrTempTree {
 public:
  DwrTempTree() {
    // mkdtemp writes the unique name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/dwr_test_XXXXXX";
    const char* made = mkdtemp(pattern);
    root_ = made ? made : "";
  }
  ~DwrTempTree() {
    std::error_code ignored;
    // A folder is made accessible before the iterator steps into it, so trees a test locked can
    // still be removed. Links are passed over because chmod would change their target.
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
      if (!it->is_symlink()) chmod(it->path().c_str(), 0755);
    std::filesystem::remove_all(root_, ignored);
  }
  DwrTempTree(const DwrTempTree&) = delete;
  DwrTempTree& operator=(const DwrTempTree&) = delete;

  const std::string& Root() const { return root_; }
  std::string Host(const std::string& relative) const { return root_ + "/" + relative; }

  void File(const std::string& relative, const std::string& content = "x") const {
    const std::filesystem::path path = Host(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  void Dir(const std::string& relative) const { std::filesystem::create_directories(Host(relative)); }
  // The target is stored as given and needn't exist; a relative one resolves from the link's own
  // folder, not the root.
  void Link(const std::string& relative, const std::string& target) const {
    std::filesystem::create_symlink(target, Host(relative));
  }
  bool Exists(const std::string& relative) const {
    std::error_code ignored;
    // Looks at the link itself, so a dangling link counts as existing.
    return std::filesystem::exists(std::filesystem::symlink_status(Host(relative), ignored));
  }
  // A file that can't be opened reads as "", just like an empty one.
  std::string Read(const std::string& relative) const {
    std::ifstream in(Host(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string root_;
};

class DwrBaseScope {
 public:
  explicit DwrBaseScope(const std::string& base) : saved_(DwrGetBaseDirectory()) { DwrSetBaseDirectory(base); }
  ~DwrBaseScope() { DwrSetBaseDirectory(saved_); }
  DwrBaseScope(const DwrBaseScope&) = delete;
  DwrBaseScope& operator=(const DwrBaseScope&) = delete;

 private:
  std::string saved_;
};
