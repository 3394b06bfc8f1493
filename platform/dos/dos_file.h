// DOS file handles on POSIX descriptors: shared-mode opens without locks, DOS error numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace brimwold {

enum class OpenMode { Read = 0, Write = 1, ReadWrite = 2 };  // the DOS access codes

// One open file. Every operation that can fail returns the DOS error number (0 = done).
class DosFile {
 public:
  struct Transfer {
    std::size_t count = 0;
    int error = 0;  // 0, or the DOS error of a failed or short transfer
  };

  DosFile() = default;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  ~DosFile();

  // Opens never block: a file that is no regular file (a pipe, a device) is opened and then
  // read and written without blocking.
  int Open(std::string_view dosName, OpenMode mode);
  int Create(std::string_view dosName);  // made anew or emptied, opened for reading and writing
  // Opens a Linux path as it stands (no DOS name rules).
  int OpenNative(const std::string& path, OpenMode mode);
  // Takes over a descriptor the platform opened itself, open on `path`.
  void Adopt(int fd, const std::string& path);

  // Reads up to `size` bytes; fewer only at the end of the file or on an error.
  Transfer Read(void* buffer, std::size_t size);
  // Writes all bytes unless an error (a full disk, say) stops it part-way.
  Transfer Write(const void* data, std::size_t size);
  Transfer Write(std::string_view text) { return Write(text.data(), text.size()); }

  int Seek(std::int64_t offset);  // from the start of the file
  int SeekEnd();
  std::int64_t Position() const;  // -1 when closed
  std::int64_t Size() const;      // -1 when closed
  int Sync();                     // to the disk
  int TruncateHere();             // the file ends at the current position
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  bool IsRegularFile() const;  // not a pipe, a device or a socket
  int Descriptor() const { return fd_; }
  const std::string& Path() const { return path_; }  // the Linux path opened

  // A file (not a folder) of this name exists.
  static bool Exists(std::string_view dosName);
  static int Delete(std::string_view dosName);
  static int Rename(std::string_view from, std::string_view to);

 private:
  int OpenPath(const std::string& path, int flags);

  int fd_ = -1;
  std::string path_;
};

}  // namespace brimwold
