/*
 * Checks two readers that take an ELF file apart on disk: one fetches the text behind an exported
 * symbol, the other lists the libraries the file needs. Both are run on real built files, then on
 * files that ScratchFile writes from foreign or shortened bytes. Damage must give either nothing
 * or the full right answer, never a part of it.
 */
#include "platform/elf_reading.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tallowmere {
namespace {

// Reads to the end of the stream without asking for a size, which matters for /proc files, since
// they report a size of 0. A file that can't be opened gives an empty vector.
std::vector<char> bytesOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Owns one file in the temporary folder for as long as the object lives, because the readers take
// a path and not bytes.
class ScratchFile {
 public:
  explicit ScratchFile(const std::vector<char>& bytes)
      : path_((std::filesystem::temp_directory_path() /
               ("elf-text-" + std::to_string(::getpid()) + "-" + std::to_string(next_++)))
                  .string()) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and a
    // reader finds all the bytes.
    std::ofstream(path_, std::ios::binary).write(bytes.data(), std::ssize(bytes));
  }
  // A copy would hold the same path, and the first of the two to go would delete the file under
  // the other.
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile() { std::filesystem::remove(path_); }
  const std::string& path() const { return path_; }

 private:
  // Tells apart the files of one process; the process id in the name does so between test runs
  // going on at the same time.
  static inline int next_ = 0;
  std::string path_;
};

TEST(ReadExportedText, ReadsTheEngineModulesTagWithoutLoadingIt) {
  EXPECT_EQ(readExportedText(TEST_ENGINE_MODULE, "tallowmere_webkit_module_tag"),
            TALLOWMERE_MODULE_TAG);
  // A function is no text; an unknown name is nothing.
  EXPECT_EQ(readExportedText(TEST_ENGINE_MODULE, "tallowmere_make_webkit_facility"), std::nullopt);
  EXPECT_EQ(readExportedText(TEST_ENGINE_MODULE, "no_such_symbol"), std::nullopt);
  EXPECT_EQ(readExportedText("/nonexistent/module.so", "tallowmere_webkit_module_tag"),
            std::nullopt);
}

TEST(ReadExportedText, AForeignFileIsNothingAndACutModuleTheTagOrNothing) {
  const std::vector<char> module = bytesOf(TEST_ENGINE_MODULE);
  // The cuts below subtract up to 4096 from this unsigned size; with a smaller module it would
  // wrap round to a huge length and the copy would run past the end.
  ASSERT_GT(module.size(), 4096u);
  const std::vector<std::vector<char>> foreign = {
      {},
      {'\x7f', 'E', 'L', 'F'},
      std::vector<char>(4096, '\xff'),
      bytesOf("/proc/self/cmdline"),
  };
  for (const auto& bytes : foreign) {
    const ScratchFile file(bytes);
    EXPECT_EQ(readExportedText(file.path(), "tallowmere_webkit_module_tag"), std::nullopt)
        << bytes.size() << " bytes";
  }
  // Cut inside the header and all along the file: what a cut leaves whole may still be read, but
  // nothing is read beyond the end, and no other text is taken for the tag.
  for (std::size_t size :
       {std::size_t{16}, std::size_t{63}, std::size_t{64}, module.size() / 7, module.size() / 3,
        module.size() / 2, module.size() - 4096, module.size() - 64, module.size() - 1}) {
    const ScratchFile file(
        std::vector<char>(module.begin(), module.begin() + static_cast<std::ptrdiff_t>(size)));
    const auto text = readExportedText(file.path(), "tallowmere_webkit_module_tag");
    EXPECT_TRUE(text == std::nullopt || text == TALLOWMERE_MODULE_TAG) << size << " bytes";
  }
}

bool names(const std::vector<std::string>& libraries, const std::string& library) {
  return std::ranges::find(libraries, library) != libraries.end();
}

TEST(ReadNeededLibraries, ReadsWhatTheModuleAndTheEngineNeedWithoutLoadingThem) {
  const std::vector<std::string> module = readNeededLibraries(TEST_ENGINE_MODULE);
  EXPECT_TRUE(names(module, "libwebkit2gtk-4.1.so.0"));
  EXPECT_TRUE(names(module, "libc.so.6"));
  // The engine library the loader reads, as this build found it.
  const std::vector<std::string> engine = readNeededLibraries(TEST_ENGINE_LIBRARY);
  EXPECT_TRUE(names(engine, "libjavascriptcoregtk-4.1.so.0"));
  EXPECT_FALSE(names(engine, "libwebkit2gtk-4.1.so.0"));
  EXPECT_TRUE(readNeededLibraries("/nonexistent/library.so").empty());
}

TEST(ReadNeededLibraries, AForeignFileNeedsNothingAndACutOneAllOrNothing) {
  const std::vector<char> module = bytesOf(TEST_ENGINE_MODULE);
  // The list from the intact file is the measure for the cut ones: a shortened list counts as a
  // failure, an empty one does not.
  const std::vector<std::string> whole = readNeededLibraries(TEST_ENGINE_MODULE);
  for (const auto& bytes : {std::vector<char>{}, std::vector<char>{'\x7f', 'E', 'L', 'F'},
                            std::vector<char>(4096, '\xff'), bytesOf("/proc/self/cmdline")}) {
    const ScratchFile file(bytes);
    EXPECT_TRUE(readNeededLibraries(file.path()).empty()) << bytes.size() << " bytes";
  }
  for (std::size_t size : {std::size_t{64}, module.size() / 5, module.size() / 2,
                           module.size() - 64, module.size() - 1}) {
    const ScratchFile file(
        std::vector<char>(module.begin(), module.begin() + static_cast<std::ptrdiff_t>(size)));
    const std::vector<std::string> needed = readNeededLibraries(file.path());
    EXPECT_TRUE(needed.empty() || needed == whole) << size << " bytes";
  }
}

}  // namespace
}  // namespace tallowmere
