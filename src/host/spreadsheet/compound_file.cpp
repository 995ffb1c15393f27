// Reading the Workbook stream of a compound file (see compound_file.h).
#include "host/spreadsheet/compound_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/spreadsheet/little_endian.h"

namespace host {
namespace {

// The chain walkers stop on kEndOfChain and skip kFreeSector; the header is 512 bytes, holds up to
// 109 FAT sector numbers itself, and each directory entry takes 128 bytes.
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr size_t kHeaderBytes = 512;
constexpr size_t kHeaderFatEntries = 109;
constexpr size_t kDirectoryEntryBytes = 128;

using le::u16_at;
using le::u32_at;

// Holds the open file, its size and the parsed header and FAT; read_header must succeed before
// read_fat, and read_fat before workbook, since each uses what the previous one stored.
class Container {
 public:
  Container(int fd, std::uint64_t file_bytes) : fd_(fd), file_bytes_(file_bytes) {}

  bool read_header() {
    // Checks the eight-byte signature at the file's start, then reads the sector size as a power
    // of two.
    if (!read_at(0, kHeaderBytes, header_)) return false;
    if (header_.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) != 0) return false;
    const std::uint32_t shift = u16_at(header_, 0x1E);
    if (shift != 9 && shift != 12) return false;
    // Shift 9 gives 512-byte sectors and 12 gives 4096; any other shift refuses the file.
    sector_bytes_ = size_t{1} << shift;
    return true;
  }

  // The FAT from the sectors the header and the DIFAT chain name.
  bool read_fat() {
    for (size_t i = 0; i < kHeaderFatEntries; ++i) {
      const std::uint32_t s = u32_at(header_, 0x4C + 4 * i);
      if (s != kFreeSector && !append_fat_sector(s)) return false;
    }
    // DIFAT sectors continue the FAT list beyond the header's 109 entries; the count and the first
    // sector come from the header.
    const std::uint32_t difat_sectors = u32_at(header_, 0x48);
    std::uint32_t next = u32_at(header_, 0x44);
    const size_t per_sector = sector_bytes_ / 4;
    for (std::uint32_t block = 0; block < difat_sectors; ++block) {
      // A DIFAT count larger than the file's sector count cannot be real and stops the loop from
      // running on a crafted count.
      if (block > sector_count()) return false;
      std::string difat;
      if (!read_sector(next, difat)) return false;
      // The last four bytes of a DIFAT sector name the next DIFAT sector, so only the entries
      // before it are FAT sector numbers.
      for (size_t i = 0; i + 1 < per_sector; ++i) {
        const std::uint32_t s = u32_at(difat, 4 * i);
        // An end-of-chain marker is accepted only in the last DIFAT sector the header announced.
        if (s == kEndOfChain) return block + 1 == difat_sectors;
        if (s != kFreeSector && !append_fat_sector(s)) return false;
      }
      next = u32_at(difat, 4 * (per_sector - 1));
    }
    return !fat_.empty();
  }

  std::optional<WorkbookStream> workbook() {
    std::string directory;
    if (!read_sector(u32_at(header_, 0x30), directory)) return std::nullopt;
    // Only the first directory sector is searched: 4096 / 128 = 32 entries, 512 / 128 = 4.
    const size_t entries = sector_bytes_ == 4096 ? 32 : 4;
    std::uint32_t root_start = 0, root_size = 0;
    for (size_t e = 0; e < entries; ++e) {
      const size_t at = e * kDirectoryEntryBytes;
      const std::u16string name = entry_name(directory, at);
      const std::uint32_t start = u32_at(directory, at + 116), size = u32_at(directory, at + 120);
      // The root entry comes before the workbook entry in the directory, so its start and size are
      // known by the time a mini stream is read.
      if (name == u"Root Entry") {
        root_start = start;
        root_size = size;
      }
      if (name != u"Workbook" && name != u"Book") continue;
      const bool mini = u32_at(header_, 0x40) > 0 && size <= u32_at(header_, 0x38);
      WorkbookStream stream{std::string(), mini};
      // A mini stream is read from the start of the root entry's chain and must give at least
      // `size` bytes; a regular stream may end early, and the chain's whole sectors are then cut
      // to `size`.
      if (mini ? !read_chain(root_start, root_size, stream.bytes) || stream.bytes.size() < size
               : !read_chain(start, size, stream.bytes))
        return std::nullopt;
      if (stream.bytes.size() > size) stream.bytes.resize(size);
      return stream;
    }
    return std::nullopt;
  }

 private:
  size_t sector_count() const { return file_bytes_ / sector_bytes_; }

  bool read_at(std::uint64_t offset, size_t bytes, std::string& out) const {
    out.assign(bytes, '\0');
    size_t done = 0;
    while (done < bytes) {
      const ssize_t n = ::pread(fd_, out.data() + done, bytes - done, static_cast<off_t>(offset + done));
      // An interrupted read is retried; an end of file before `bytes` are read fails.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  bool read_sector(std::uint32_t sector, std::string& out) const {
    // Sector n starts after the header sector: with 512-byte sectors, sector 0 is at 512 and
    // sector 3 at 2048.
    const std::uint64_t offset = (std::uint64_t{sector} + 1) * sector_bytes_;
    return offset + sector_bytes_ <= file_bytes_ && read_at(offset, sector_bytes_, out);
  }

  bool append_fat_sector(std::uint32_t sector) {
    // The FAT cannot hold more sectors than the file has, which bounds a header or DIFAT naming
    // too many.
    if (fat_.size() / (sector_bytes_ / 4) > sector_count()) return false;
    std::string bytes;
    if (!read_sector(sector, bytes)) return false;
    for (size_t i = 0; i < sector_bytes_; i += 4) fat_.push_back(u32_at(bytes, i));
    return true;
  }

  // At least `size` bytes of the chain from `start`, or the whole chain when
  // it ends before; false for a chain through sectors outside the file or the
  // FAT, or one longer than the file.
  bool read_chain(std::uint32_t start, std::uint32_t size, std::string& out) const {
    out.clear();
    std::string sector;
    // Each step follows the FAT from the current sector; `steps` beyond the sector count means a
    // loop in the chain and fails.
    for (std::uint32_t s = start, steps = 0; s != kEndOfChain && out.size() < size; s = fat_[s], ++steps) {
      if (s >= fat_.size() || steps > sector_count() || !read_sector(s, sector)) return false;
      out += sector;
    }
    return true;
  }

  static std::u16string entry_name(const std::string& directory, size_t at) {
    std::u16string name;
    for (size_t i = 0; i < 32; ++i) {
      const char16_t c = static_cast<char16_t>(u16_at(directory, at + 2 * i));
      if (c == 0) break;
      name.push_back(c);
    }
    return name;
  }

  int fd_;
  std::uint64_t file_bytes_;
  std::string header_;
  size_t sector_bytes_ = 512;
  std::vector<std::uint32_t> fat_;
};

}  // namespace

// A file shorter than a header is refused before any read; header, FAT and directory are then read
// in that order.
std::optional<WorkbookStream> read_workbook_stream(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kHeaderBytes)) return std::nullopt;
  Container container(fd, static_cast<std::uint64_t>(st.st_size));
  if (!container.read_header() || !container.read_fat()) return std::nullopt;
  return container.workbook();
}

}  // namespace host
