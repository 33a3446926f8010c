/*
 * Runs a table of suggested names through downloadFileName, which reduces each to a bare, readable
 * file name. Path parts, leading dots and spaces, control characters, malformed UTF-8 and
 * invisible characters drop out, and the name becomes download when nothing remains.
 */
#include "engine/page_rules/download_file_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tallowmere {
namespace {

TEST(DownloadFileName, KeepsOnlyAVisibleBaseName) {
  // The limit is 255 bytes, not characters: 254 x's and a two-byte é make 256, so the whole é goes
  // and 254 bytes stay.
  const struct {
    std::string suggested;
    std::string expected;
  } cases[] = {
      {"report.pdf", "report.pdf"},
      {"Résumé 2024.pdf", "Résumé 2024.pdf"},
      {"../../.bashrc", "bashrc"},
      {"/etc/cron.d/job", "job"},
      {"C:\\Users\\me\\evil.exe", "evil.exe"},
      {"folder/", "download"},
      {"...hidden", "hidden"},
      {" . .profile ", "profile"},
      {"a\nb\tc\x7f"
       "d\u0085e",
       "abcde"},
      {"bad\xff\xfe"
       "bytes\xc3",
       "badbytes"},
      // Bidirectional controls and invisible format characters would disguise the name.
      {"invoice\u202Egpj.exe", "invoicegpj.exe"},
      {"a\u200Bb\u200Cc\u200Dd\u200Ee\u200Ff", "abcdef"},
      {"\u2066x\u2067y\u2068z\u2069", "xyz"},
      {"\uFEFFname.txt", "name.txt"},
      {"\u061C\u00ADsoft", "soft"},
      {"\u202E\u202E", "download"},
      {"..", "download"},
      {"", "download"},
      {std::string(300, 'x') + ".bin", std::string(255, 'x')},
      // Cut between characters, never inside one.
      {std::string(254, 'x') + "é", std::string(254, 'x')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(downloadFileName(c.suggested), c.expected) << c.suggested;
  }
}

}  // namespace
}  // namespace tallowmere
