#include "core/facilities/folder_tree_removal.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/unique_fd.hpp"

namespace tallowmere {

namespace fs = std::filesystem;

namespace {

constexpr int kOpenFolder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// How often a folder that filled up again behind our back is gone through once more.
constexpr int kMaxRefills = 3;
constexpr std::size_t kProblemsShown = 5;

std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// Thread-safe, unlike strerror: removals run on a worker thread.
std::string reason(int error) {
  return std::generic_category().message(error);
}

[[noreturn]] void fail(std::string text) {
  throw std::runtime_error(std::move(text));
}

// Reads errno before putting the text together can change it.
template <typename Text>
[[noreturn]] void failWithErrno(const Text& what) {
  const int error = errno;
  fail(what() + ": " + reason(error));
}

// "a/b/" names b itself; with the slash, lstat and open would follow a symbolic link b.
fs::path withoutTrailingSlashes(const fs::path& path) {
  std::string text = path.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

struct Identity {
  std::uint32_t devMajor = 0;
  std::uint32_t devMinor = 0;
  std::uint64_t inode = 0;
  bool mountRoot = false;

  bool sameDevice(const Identity& other) const {
    return devMajor == other.devMajor && devMinor == other.devMinor;
  }
  bool sameNode(const Identity& other) const { return sameDevice(other) && inode == other.inode; }
};

// Paths are only put together for a failure: doing it at every step of a deep tree would cost
// time quadratic in its depth.
template <typename ShownPath>
Identity identify(int fd, const ShownPath& shown) {
  struct statx info {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_TYPE | STATX_INO, &info) != 0) {
    failWithErrno([&] { return "Unable to look at " + quoted(shown()); });
  }
  // The mount-root flag also catches a bind mount from the same file system.
  const bool mountRoot = (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                         (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  return {info.stx_dev_major, info.stx_dev_minor, info.stx_ino, mountRoot};
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirStream = std::unique_ptr<DIR, DirCloser>;

struct Level {
  std::string name;
  Identity identity;
  // Entries that could not be removed; a re-scan passes over them.
  std::set<std::string> leftAlone;
  std::map<std::string, int> refills;
};

// Walks the tree depth first holding only the current folder's descriptor. Going back up
// re-opens "..", checked against what was recorded on the way down, and lists the folder again
// from the start: what was deleted is gone, what appeared meanwhile is found.
class TreeRemoval {
 public:
  explicit TreeRemoval(const fs::path& folder) : folder_(withoutTrailingSlashes(folder)) {}

  void run() {
    if (!folder_.is_absolute()) fail(refusal("the path is relative"));
    const std::string name = folder_.filename().string();
    if (name.empty() || name == "." || name == "..") {
      fail(refusal("the path does not end in a folder name"));
    }
    UniqueFd parent(::open(folder_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) {
      if (errno == ENOENT || errno == ENOTDIR) return;
      failWithErrno([&] { return "Unable to open the folder holding " + quoted(folder_); });
    }
    struct stat info {};
    if (::fstatat(parent.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return;
      failWithErrno([&] { return "Unable to look at " + quoted(folder_); });
    }
    if (S_ISLNK(info.st_mode)) fail(refusal("it is a symbolic link"));
    if (!S_ISDIR(info.st_mode)) fail(refusal("it is not a folder"));

    levels_.push_back(
        Level{"", identify(parent.get(), [&] { return folder_.parent_path(); }), {}, {}});
    current_ = std::move(parent);
    for (int refill = 0;; ++refill) {
      UniqueFd root(::openat(current_.get(), name.c_str(), kOpenFolder));
      if (!root.valid()) {
        if (errno == ENOENT) return;
        if (errno == ELOOP || errno == ENOTDIR) fail(refusal("it is no longer a folder"));
        failWithErrno([&] { return "Unable to open " + quoted(folder_); });
      }
      enter(name, std::move(root));
      while (levels_.size() > 1) {
        if (!scanCurrent()) ascend();
      }
      if (::unlinkat(current_.get(), name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return;
      const int error = errno;
      if (error == ENOTEMPTY && problems_.empty() && refill < kMaxRefills) continue;
      fail("Unable to delete the folder " + quoted(folder_) + ": " + reason(error) + problemList());
    }
  }

 private:
  std::string refusal(const std::string& why) const {
    return "Refusing to delete " + quoted(folder_) + ": " + why + "; nothing was deleted";
  }

  fs::path currentPath() const {
    if (levels_.size() < 2) return folder_.parent_path();
    fs::path path = folder_;
    for (std::size_t i = 2; i < levels_.size(); ++i) path /= levels_[i].name;
    return path;
  }

  fs::path pathOf(const std::string& name) const {
    return levels_.size() < 2 ? folder_ : currentPath() / name;
  }

  void enter(const std::string& name, UniqueFd folder) {
    Identity identity = identify(folder.get(), [&] { return pathOf(name); });
    levels_.push_back(Level{name, identity, {}, {}});
    current_ = std::move(folder);
  }

  void leaveAlone(const std::string& name, std::string problem) {
    levels_.back().leftAlone.insert(name);
    problems_.push_back(std::move(problem));
  }

  // Deletes everything but folders in the current folder until it meets a folder it can
  // enter, and enters it. False when the folder holds nothing more it can delete.
  bool scanCurrent() {
    DirStream stream = listCurrent();
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(stream.get());
      if (entry == nullptr) {
        if (errno != 0) failWithErrno([&] { return "Unable to list " + quoted(currentPath()); });
        return false;
      }
      const std::string name = entry->d_name;
      if (name == "." || name == ".." || levels_.back().leftAlone.contains(name)) continue;
      if (entry->d_type != DT_DIR && unlinkEntry(name)) continue;
      if (descend(name)) return true;
    }
  }

  DirStream listCurrent() {
    // A descriptor of its own, so that the listing starts from the beginning.
    UniqueFd fd(::openat(current_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) failWithErrno([&] { return "Unable to list " + quoted(currentPath()); });
    DirStream stream(::fdopendir(fd.get()));
    if (!stream) failWithErrno([&] { return "Unable to list " + quoted(currentPath()); });
    fd.release();
    return stream;
  }

  // Removes an entry that is not a folder (a symbolic link is removed itself). False when it
  // turns out to be a folder.
  bool unlinkEntry(const std::string& name) {
    if (::unlinkat(current_.get(), name.c_str(), 0) == 0 || errno == ENOENT) return true;
    const int error = errno;
    if (error == EISDIR) return false;
    leaveAlone(name, "could not delete " + quoted(pathOf(name)) + ": " + reason(error));
    return true;
  }

  bool descend(const std::string& name) {
    UniqueFd child(::openat(current_.get(), name.c_str(), kOpenFolder));
    if (!child.valid()) {
      const int error = errno;
      if (error == ENOENT) return false;
      // Replaced by something else since it was listed.
      if (error == ELOOP || error == ENOTDIR) {
        if (!unlinkEntry(name)) {
          leaveAlone(name, "could not delete " + quoted(pathOf(name)) + ": it keeps changing");
        }
        return false;
      }
      leaveAlone(name, "could not open " + quoted(pathOf(name)) + ": " + reason(error));
      return false;
    }
    const Identity identity = identify(child.get(), [&] { return pathOf(name); });
    if (identity.mountRoot || !identity.sameDevice(levels_[1].identity)) {
      leaveAlone(name, "left alone the file system mounted at " + quoted(pathOf(name)));
      return false;
    }
    enter(name, std::move(child));
    return true;
  }

  void ascend() {
    Level done = std::move(levels_.back());
    levels_.pop_back();
    const auto left = [&] { return pathOf(done.name); };
    UniqueFd up(::openat(current_.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!up.valid()) failWithErrno([&] { return "Unable to go back up from " + quoted(left()); });
    if (!identify(up.get(), [&] { return currentPath(); }).sameNode(levels_.back().identity)) {
      fail("Unable to delete the folder " + quoted(folder_) + ": " + quoted(left()) +
           " was moved while it was being deleted");
    }
    current_ = std::move(up);
    if (levels_.size() == 1) return;  // The folder itself: run() removes it.

    if (::unlinkat(current_.get(), done.name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) {
      return;
    }
    const int error = errno;
    Level& parent = levels_.back();
    // Written into meanwhile: the parent's re-scan goes back in for it, a few times.
    if (error == ENOTEMPTY && done.leftAlone.empty() &&
        ++parent.refills[done.name] <= kMaxRefills) {
      return;
    }
    if (done.leftAlone.empty()) {
      leaveAlone(done.name, "could not delete " + quoted(left()) + ": " + reason(error));
    } else {
      parent.leftAlone.insert(done.name);  // Why is already among the problems.
    }
  }

  std::string problemList() const {
    std::string text;
    for (std::size_t i = 0; i < problems_.size() && i < kProblemsShown; ++i) {
      text += "; " + problems_[i];
    }
    if (problems_.size() > kProblemsShown) {
      text += "; and " + std::to_string(problems_.size() - kProblemsShown) + " more";
    }
    return text;
  }

  fs::path folder_;
  UniqueFd current_;
  // [0] is the folder's parent, [1] the folder, then the way down to the current folder.
  std::vector<Level> levels_;
  std::vector<std::string> problems_;
};

}  // namespace

PathKind inspectPath(const fs::path& path) {
  struct stat info {};
  if (::lstat(withoutTrailingSlashes(path).c_str(), &info) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? PathKind::Missing : PathKind::Folder;
  }
  return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::NotAFolder;
}

void removeFolderTree(const fs::path& folder) {
  TreeRemoval(folder).run();
}

}  // namespace tallowmere
