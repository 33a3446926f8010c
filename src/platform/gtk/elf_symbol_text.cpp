/*
 * Reads a whole ELF file into memory and looks up the text of an exported data symbol in it,
 * without the dynamic loader. readExportedText takes the bytes from readFile, checks the header,
 * finds the first dynamic symbol table and, for the matching entry, turns the symbol's address
 * into a file offset. Its offsets come from the file itself, so the reads go through Bytes, which
 * answers nothing for a range outside it.
 */
#include "platform/gtk/elf_symbol_text.hpp"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace tallowmere {

namespace {

// Larger modules than this are not ours.
constexpr std::size_t kLargestModule = 512 * 1024 * 1024;

// A bounds-checked view of the file's bytes.
class Bytes {
 public:
  explicit Bytes(std::vector<char> bytes) : bytes_(std::move(bytes)) {}

  // Written as a subtraction because offset + size could wrap: for 64 bytes, offset 60 and size 8
  // fail, as only 4 are left.
  bool has(std::uint64_t offset, std::uint64_t size) const {
    return offset <= bytes_.size() && size <= bytes_.size() - offset;
  }

  template <typename T>
  std::optional<T> read(std::uint64_t offset) const {
    if (!has(offset, sizeof(T))) return std::nullopt;
    T value;
    std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    return value;
  }

  // The NUL-terminated text at offset, within limit bytes.
  std::optional<std::string> text(std::uint64_t offset, std::uint64_t limit) const {
    if (!has(offset, 0)) return std::nullopt;
    const std::uint64_t room = std::min<std::uint64_t>(limit, bytes_.size() - offset);
    const char* start = bytes_.data() + offset;
    const void* end = std::memchr(start, '\0', room);
    if (end == nullptr) return std::nullopt;
    return std::string(start, static_cast<const char*>(end));
  }

 private:
  std::vector<char> bytes_;
};

std::optional<Bytes> readFile(const std::string& path) {
  // Opened at its end, so that tellg gives the size.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return std::nullopt;
  const std::streamoff size = file.tellg();
  // The size is checked before the buffer is allocated, so a huge file costs no memory. An empty
  // file passes here and fails at the header read.
  if (size < 0 || static_cast<std::uint64_t>(size) > kLargestModule) return std::nullopt;
  std::vector<char> bytes(static_cast<std::size_t>(size));
  file.seekg(0);
  if (!file.read(bytes.data(), size)) return std::nullopt;
  return Bytes(std::move(bytes));
}

bool isOurKindOfElf(const Elf64_Ehdr& header) {
  return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
         header.e_ident[EI_CLASS] == ELFCLASS64 &&
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
         header.e_ident[EI_DATA] == ELFDATA2LSB &&
#else
         header.e_ident[EI_DATA] == ELFDATA2MSB &&
#endif
         header.e_shentsize == sizeof(Elf64_Shdr);
}

}  // namespace

std::optional<std::string> readExportedText(const std::string& path, std::string_view symbol) {
  const std::optional<Bytes> bytes = readFile(path);
  if (!bytes) return std::nullopt;
  const auto header = bytes->read<Elf64_Ehdr>(0);
  if (!header || !isOurKindOfElf(*header)) return std::nullopt;
  // Indices from the file (sh_link, st_shndx) come through here as well as the loop's own, so one
  // past the table gives nothing.
  auto section = [&](std::uint64_t index) -> std::optional<Elf64_Shdr> {
    if (index >= header->e_shnum) return std::nullopt;
    return bytes->read<Elf64_Shdr>(header->e_shoff + index * sizeof(Elf64_Shdr));
  };
  for (std::uint64_t index = 0; index < header->e_shnum; ++index) {
    const auto symbols = section(index);
    if (!symbols) return std::nullopt;
    if (symbols->sh_type != SHT_DYNSYM) continue;
    const auto names = section(symbols->sh_link);
    if (!names || !bytes->has(symbols->sh_offset, symbols->sh_size)) return std::nullopt;
    for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= symbols->sh_size;
         at += sizeof(Elf64_Sym)) {
      const auto entry = bytes->read<Elf64_Sym>(symbols->sh_offset + at);
      if (!entry || entry->st_name >= names->sh_size) continue;
      const auto name =
          bytes->text(names->sh_offset + entry->st_name, names->sh_size - entry->st_name);
      // A function or other non-data symbol of the same name is passed over, and the search goes
      // on.
      if (!name || *name != symbol || ELF64_ST_TYPE(entry->st_info) != STT_OBJECT) continue;
      const auto holder = section(entry->st_shndx);
      if (!holder || holder->sh_type == SHT_NOBITS || entry->st_value < holder->sh_addr ||
          entry->st_value - holder->sh_addr >= holder->sh_size) {
        return std::nullopt;
      }
      const std::uint64_t into = entry->st_value - holder->sh_addr;
      // Bounded by the symbol's size and by the end of its section, whichever is nearer; an array
      // with no NUL in that span gives nothing.
      return bytes->text(holder->sh_offset + into,
                         std::min<std::uint64_t>(entry->st_size, holder->sh_size - into));
    }
  }
  return std::nullopt;
}

}  // namespace tallowmere
