/*
 * Checks the folder removal on real trees in temporary folders. Three promises are covered:
 * everything inside goes, nothing a link points to is touched, and an unsuitable path is refused
 * before any deletion. Most checks on survivors compare a snapshot from before the call with one
 * from after it. The refusal cases run from inside their base folder, and the last test builds a
 * tree too deep for a full path or for one open descriptor per level.
 */
#include "core/facilities/folder_tree_removal.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

#include "core/unique_fd.hpp"
#include "temp_folder.hpp"

namespace tallowmere::testing {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// Everything under the folder, links described rather than followed.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  // Keys are paths relative to the folder and the map is sorted, so two snapshots compare equal
  // whatever order the iteration took.
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    const fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_directory(status)) {
      entries[name] = "folder";
    } else {
      // Whatever is neither a link nor a folder is read as a file, so the trees handed in must
      // hold no pipes or devices.
      entries[name] = "file " + readFile(entry.path());
    }
  }
  return entries;
}

// Turns the outcome into text: an empty string means no exception, so a failed comparison prints
// the actual error.
std::string removalError(const fs::path& folder) {
  try {
    removeFolderTree(folder);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(FolderTreeRemoval, RemovesEverythingInsideButNothingLinksPointTo) {
  TempFolder outside;
  writeFile(outside.path() / "precious", "mine");
  fs::create_directories(outside.path() / "folder" / "deeper");
  writeFile(outside.path() / "folder" / "deeper" / "inner", "also mine");
  const auto before = snapshot(outside.path());

  TempFolder base;
  const fs::path data = base.path() / "data";
  fs::create_directories(data / "a" / "b" / "c");
  fs::create_directories(data / "empty");
  writeFile(data / "a" / "b" / "c" / "entry", "cached");
  writeFile(data / "a" / ".hidden", "hidden");
  writeFile(data / "cookies", "cookies");
  // A pipe is neither file nor folder. Opening it for reading could block with no writer, so
  // removal must unlink it unopened.
  ASSERT_EQ(::mkfifo((data / "a" / "pipe").c_str(), 0600), 0);
  fs::create_symlink(outside.path() / "precious", data / "link-to-file");
  fs::create_directory_symlink(outside.path() / "folder", data / "a" / "link-to-folder");
  // The target doesn't exist, so a check that follows links would call this entry absent and the
  // parent folder would not be empty when its turn came.
  fs::create_symlink(outside.path() / "nothing", data / "dangling");
  writeFile(base.path() / "neighbour", "keep");

  removeFolderTree(data);

  EXPECT_FALSE(fs::exists(fs::symlink_status(data)));
  EXPECT_EQ(snapshot(outside.path()), before);
  EXPECT_EQ(readFile(base.path() / "neighbour"), "keep");
}

TEST(FolderTreeRemoval, AFolderThatIsNotThereIsAlreadyDeleted) {
  TempFolder base;
  writeFile(base.path() / "file", "x");
  EXPECT_NO_THROW(removeFolderTree(base.path() / "absent"));
  // Here a parent is a regular file, for which the system reports "not a directory" rather than
  // "no such file". Both count as already deleted.
  EXPECT_NO_THROW(removeFolderTree(base.path() / "file" / "under-a-file"));
}

TEST(FolderTreeRemoval, InspectionDoesNotFollowALinkAtThePath) {
  TempFolder base;
  fs::create_directory(base.path() / "folder");
  writeFile(base.path() / "file", "x");
  fs::create_directory_symlink(base.path() / "folder", base.path() / "link");
  EXPECT_EQ(inspectPath(base.path() / "folder"), PathKind::Folder);
  EXPECT_EQ(inspectPath(base.path() / "link"), PathKind::NotAFolder);
  // With a trailing slash the system resolves the link even in calls that normally don't follow
  // it, so this path would look like a folder unless the slash is dealt with first.
  EXPECT_EQ(inspectPath(base.path().string() + "/link/"), PathKind::NotAFolder);
  EXPECT_EQ(inspectPath(base.path() / "file"), PathKind::NotAFolder);
  EXPECT_EQ(inspectPath(base.path() / "absent"), PathKind::Missing);
}

struct Refusal {
  std::string name;
  // Lays out what is refused inside the base folder, the current folder, and returns the path
  // to hand over.
  std::function<fs::path(const fs::path& base)> make;
  // A fragment the error message must contain, so that a refusal for the wrong reason fails the
  // test.
  std::string why;
};

// Link and target both lie in the base folder, so a snapshot of the base also covers the target's
// contents.
fs::path linkToAFolder(const fs::path& base) {
  fs::create_directories(base / "target" / "inner");
  writeFile(base / "target" / "inner" / "precious", "mine");
  fs::create_directory_symlink(base / "target", base / "data");
  return base / "data";
}

const Refusal kRefusals[] = {
    {"SymbolicLinkToAFolder", linkToAFolder, "symbolic link"},
    {"SymbolicLinkWithATrailingSlash",
     [](const fs::path& base) { return fs::path(linkToAFolder(base).string() + "/"); },
     "symbolic link"},
    {"RegularFile",
     [](const fs::path& base) {
       writeFile(base / "data", "mine");
       return base / "data";
     },
     "not a folder"},
    {"RelativePath",
     [](const fs::path& base) {
       // The folder really exists relative to the current one, so the refusal must come from the
       // form of the path and not from a missing target.
       fs::create_directories(base / "data" / "inner");
       writeFile(base / "data" / "inner" / "precious", "mine");
       return fs::path("data");
     },
     "relative"},
};

// Runs in the base folder, so that a relative path resolves to something there.
class FolderTreeRefusal : public ::testing::TestWithParam<Refusal> {
 protected:
  // Keeps the starting folder open so that the destructor can return to it. The base folder is
  // declared first and therefore already exists when the body enters it.
  FolderTreeRefusal() : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (!previous_.valid() || ::chdir(base.path().c_str()) != 0) {
      throw std::runtime_error("cannot enter the test folder");
    }
  }
  ~FolderTreeRefusal() override {
    // Runs before the members are destroyed, so the process has left the base folder by the time
    // it is removed. A destructor must not throw, hence a recorded failure.
    if (::fchdir(previous_.get()) != 0) ADD_FAILURE() << "cannot go back to the first folder";
  }

  TempFolder base;

 private:
  UniqueFd previous_;
};

TEST_P(FolderTreeRefusal, DeletesNothingAndSaysWhy) {
  const fs::path path = GetParam().make(base.path());
  const auto before = snapshot(base.path());
  std::string shown = path.string();
  // The message is expected to quote the path without its trailing slash: "/base/data/" appears as
  // '/base/data'.
  if (shown.ends_with('/')) shown.pop_back();

  EXPECT_THAT(removalError(path), AllOf(HasSubstr("'" + shown + "'"), HasSubstr(GetParam().why),
                                        HasSubstr("nothing was deleted")));
  EXPECT_EQ(snapshot(base.path()), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderTreeRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return info.param.name; });

// Lowers the soft limit of open descriptors for the scope.
class SoftDescriptorLimit {
 public:
  explicit SoftDescriptorLimit(rlim_t limit) {
    if (::getrlimit(RLIMIT_NOFILE, &saved_) != 0) throw std::runtime_error("getrlimit failed");
    rlimit lowered = saved_;
    // A soft limit above the hard one is refused by the system, so the request is capped: 1024
    // under a hard limit of 512 gives 512. The hard limit stays unchanged, which lets the
    // destructor restore the old soft value.
    lowered.rlim_cur = std::min(limit, saved_.rlim_max);
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) throw std::runtime_error("setrlimit failed");
  }
  // A copy would restore the saved limit a second time, at the wrong moment.
  SoftDescriptorLimit(const SoftDescriptorLimit&) = delete;
  SoftDescriptorLimit& operator=(const SoftDescriptorLimit&) = delete;
  ~SoftDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

TEST(FolderTreeRemoval, ATreeDeeperThanTheDescriptorLimitAndPathMaxIsRemoved) {
  constexpr int kDepth = 5000;
  // Each level adds "/d", two characters, so 5000 levels need 10000. With a PATH_MAX of 4096 no
  // single path can reach the bottom.
  static_assert(2 * kDepth > PATH_MAX);
  TempFolder base;
  const fs::path deep = base.path() / "deep";
  fs::create_directory(deep);
  {
    UniqueFd folder(::open(deep.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int level = 0; level < kDepth; ++level) {
      ASSERT_EQ(::mkdirat(folder.get(), "d", 0700), 0) << level;
      // The child is opened relative to its parent before the assignment replaces the parent's
      // descriptor, so building holds few descriptors however deep it goes.
      folder = UniqueFd(::openat(folder.get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
      ASSERT_TRUE(folder.valid()) << level;
    }
    UniqueFd bottom(::openat(folder.get(), "bottom", O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
    ASSERT_TRUE(bottom.valid());
  }

  // Set after the tree is built and well below 5000, so a removal that kept one descriptor open
  // per level would run out.
  const SoftDescriptorLimit limit(1024);
  EXPECT_EQ(removalError(deep), "");
  EXPECT_FALSE(fs::exists(deep));
}

}  // namespace
}  // namespace tallowmere::testing
