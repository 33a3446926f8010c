/*
 * Maps an ELF file read-only and answers two questions from its section table: the text an
 * exported data symbol holds, and the libraries the object names as needed. Both public functions
 * begin with openElf, which maps the file and checks its header, then walk the sections by index
 * to the first of the type they want and follow its sh_link to the string table. Reads of the file
 * go through Bytes, so an offset that leads outside the mapping ends in an empty answer.
 */
#include "platform/elf_reading.hpp"

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/unique_fd.hpp"

namespace tallowmere {

namespace {

// A read-only mapping of a whole file, so that only the pages read are loaded; bounds-checked.
class Bytes {
 public:
  Bytes(const void* data, std::size_t size) : data_(static_cast<const char*>(data)), size_(size) {}
  // Leaves the source null and zero-sized, so that just one of the two unmaps the pages.
  Bytes(Bytes&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  Bytes& operator=(Bytes&&) = delete;
  Bytes(const Bytes&) = delete;
  Bytes& operator=(const Bytes&) = delete;
  ~Bytes() {
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
  }

  // Subtracts rather than adds, since offset + size could wrap round for values taken from the
  // file. With 100 bytes, offset 90 and size 20 fail, as 20 > 10; offset 100 with size 0 passes.
  bool has(std::uint64_t offset, std::uint64_t size) const {
    return offset <= size_ && size <= size_ - offset;
  }

  template <typename T>
  std::optional<T> read(std::uint64_t offset) const {
    if (!has(offset, sizeof(T))) return std::nullopt;
    T value;
    // The offset may not be aligned for T, so the bytes are copied out, not cast in place.
    std::memcpy(&value, data_ + offset, sizeof(T));
    return value;
  }

  // The NUL-terminated text at offset, within limit bytes.
  std::optional<std::string> text(std::uint64_t offset, std::uint64_t limit) const {
    if (!has(offset, 0)) return std::nullopt;
    // At the very end of the file room is 0, memchr finds nothing and the answer is empty.
    const std::uint64_t room = std::min<std::uint64_t>(limit, size_ - offset);
    const char* start = data_ + offset;
    const void* end = std::memchr(start, '\0', room);
    if (end == nullptr) return std::nullopt;
    return std::string(start, static_cast<const char*>(end));
  }

 private:
  const char* data_;
  std::size_t size_;
};

std::optional<Bytes> mapFile(const std::string& path) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  // mmap refuses a length of 0, so an empty file has to stop here.
  if (!file.valid() || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
      status.st_size <= 0) {
    return std::nullopt;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
  if (data == MAP_FAILED) return std::nullopt;
  return Bytes(data, size);
}

// The structs are copied raw from the file, so class and byte order must be those of this build,
// and section() steps by sizeof(Elf64_Shdr), so the entry size must agree too.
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

// A mapped ELF object of this machine, read by its section table.
struct ElfFile {
  Bytes bytes;
  Elf64_Ehdr header;

  std::optional<Elf64_Shdr> section(std::uint64_t index) const {
    if (index >= header.e_shnum) return std::nullopt;
    return bytes.read<Elf64_Shdr>(header.e_shoff + index * sizeof(Elf64_Shdr));
  }
};

std::optional<ElfFile> openElf(const std::string& path) {
  std::optional<Bytes> bytes = mapFile(path);
  if (!bytes) return std::nullopt;
  const auto header = bytes->read<Elf64_Ehdr>(0);
  if (!header || !isOurKindOfElf(*header)) return std::nullopt;
  return ElfFile{std::move(*bytes), *header};
}

}  // namespace

std::optional<std::string> readExportedText(const std::string& path, std::string_view symbol) {
  const std::optional<ElfFile> elf = openElf(path);
  if (!elf) return std::nullopt;
  for (std::uint64_t index = 0; index < elf->header.e_shnum; ++index) {
    const auto symbols = elf->section(index);
    if (!symbols) return std::nullopt;
    if (symbols->sh_type != SHT_DYNSYM) continue;
    const auto names = elf->section(symbols->sh_link);
    if (!names || !elf->bytes.has(symbols->sh_offset, symbols->sh_size)) return std::nullopt;
    for (std::uint64_t at = 0; at + sizeof(Elf64_Sym) <= symbols->sh_size;
         at += sizeof(Elf64_Sym)) {
      const auto entry = elf->bytes.read<Elf64_Sym>(symbols->sh_offset + at);
      // The test also keeps the subtraction below from wrapping.
      if (!entry || entry->st_name >= names->sh_size) continue;
      const auto name =
          elf->bytes.text(names->sh_offset + entry->st_name, names->sh_size - entry->st_name);
      if (!name || *name != symbol || ELF64_ST_TYPE(entry->st_info) != STT_OBJECT) continue;
      const auto holder = elf->section(entry->st_shndx);
      // A SHT_NOBITS section has no bytes in the file to read.
      if (!holder || holder->sh_type == SHT_NOBITS || entry->st_value < holder->sh_addr ||
          entry->st_value - holder->sh_addr >= holder->sh_size) {
        return std::nullopt;
      }
      // Turns the symbol's address into a place in the file: value 0x4010 in a section at address
      // 0x4000 and file offset 0x3000 gives into = 0x10, so the text is read at 0x3010.
      const std::uint64_t into = entry->st_value - holder->sh_addr;
      return elf->bytes.text(holder->sh_offset + into,
                             std::min<std::uint64_t>(entry->st_size, holder->sh_size - into));
    }
  }
  return std::nullopt;
}

// An empty result also stands for an object that needs no library; callers cannot tell it from a
// failure.
std::vector<std::string> readNeededLibraries(const std::string& path) {
  const std::optional<ElfFile> elf = openElf(path);
  if (!elf) return {};
  for (std::uint64_t index = 0; index < elf->header.e_shnum; ++index) {
    const auto dynamic = elf->section(index);
    if (!dynamic) return {};
    if (dynamic->sh_type != SHT_DYNAMIC) continue;
    const auto names = elf->section(dynamic->sh_link);
    if (!names || names->sh_type != SHT_STRTAB ||
        !elf->bytes.has(dynamic->sh_offset, dynamic->sh_size) ||
        !elf->bytes.has(names->sh_offset, names->sh_size)) {
      return {};
    }
    std::vector<std::string> needed;
    for (std::uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic->sh_size;
         at += sizeof(Elf64_Dyn)) {
      const auto entry = elf->bytes.read<Elf64_Dyn>(dynamic->sh_offset + at);
      // DT_NULL ends the table, even where the section has room for more entries.
      if (!entry || entry->d_tag == DT_NULL) break;
      if (entry->d_tag != DT_NEEDED) continue;
      // One bad name drops those gathered so far rather than returning a partial list.
      if (entry->d_un.d_val >= names->sh_size) return {};
      auto name =
          elf->bytes.text(names->sh_offset + entry->d_un.d_val, names->sh_size - entry->d_un.d_val);
      if (!name || name->empty()) return {};
      needed.push_back(std::move(*name));
    }
    return needed;
  }
  return {};
}

}  // namespace tallowmere
