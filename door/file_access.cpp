/*
 * Passes file work on to DosFile and turns a non-zero DOS error into one line for the local
 * screen. Open, Create and Rewrite store the shortened name in lastName_; Read, Write, the seeks
 * and Append get an already open file and report under whichever name was stored last, so the
 * order of opens decides the name in a message. The append helpers build on Open with Create as
 * the second choice.
 */
#include "door/file_access.h"

#include "platform/dos/dos_error.h"
#include "platform/dos/file_rewrite.h"
#include "platform/dos/text_file.h"

namespace brimwold {
namespace {

std::string CutName(std::string_view name) {
  // The cut is silent: of a 70-character name the first 64 reach DOS, so names that differ only
  // after that mean the same file.
  return std::string(name.substr(0, std::min(name.size(), kMaxFileName)));
}

}  // namespace

LayerFiles::LayerFiles(std::function<void(std::string_view)> localLine)
    : localLine_(std::move(localLine)) {}

void LayerFiles::Report(int dosError) {
  lastError_ = dosError;
  if (localLine_) {
    localLine_(" DOS error [" + DosErrorReason(dosError) + "] on file [" + lastName_ + "] ");
  }
}

bool LayerFiles::Exists(std::string_view name) { return DosFile::Exists(CutName(name)); }

bool LayerFiles::Open(DosFile& file, std::string_view name, OpenMode mode) {
  lastName_ = CutName(name);
  if (!DosFile::Exists(lastName_)) {
    // Set directly instead of through Report, because a missing file is an ordinary case:
    // OpenForAppending goes on to create it.
    lastError_ = kDosFileNotFound;
    return false;
  }
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    int err = file.Open(lastName_, mode);
    // A success after failed attempts puts the error back to 0, although the earlier failures have
    // been shown.
    lastError_ = err;
    if (err == 0) return true;
    Report(err);
  }
  return false;
}

bool LayerFiles::Create(DosFile& file, std::string_view name) {
  lastName_ = CutName(name);
  int err = file.Create(lastName_);
  lastError_ = err;
  if (err != 0) Report(err);
  return err == 0;
}

long LayerFiles::Read(DosFile& file, void* buffer, std::size_t size) {
  DosFile::Transfer t = file.Read(buffer, size);
  if (t.error != 0) {
    Report(t.error);
    return -1;
  }
  return static_cast<long>(t.count);
}

long LayerFiles::Write(DosFile& file, const void* data, std::size_t size) {
  DosFile::Transfer t = file.Write(data, size);
  if (t.error != 0) Report(t.error);
  return static_cast<long>(t.count);
}

bool LayerFiles::Seek(DosFile& file, std::int64_t offset) {
  int err = file.Seek(offset);
  if (err != 0) Report(err);
  return err == 0;
}

bool LayerFiles::SeekEnd(DosFile& file) {
  int err = file.SeekEnd();
  if (err != 0) Report(err);
  return err == 0;
}

bool LayerFiles::Rewrite(std::string_view name, const void* data, std::size_t size) {
  lastName_ = CutName(name);
  FileRewrite rewrite;
  // The first failure is carried through in err: each later step runs only while it is 0, so
  // Commit is not reached after a failed write, and one call reports at most once.
  int err = rewrite.Begin(lastName_);
  if (err == 0) err = rewrite.Write(data, size).error;
  if (err == 0) err = rewrite.Commit();
  if (err != 0) Report(err);
  return err == 0;
}

void LayerFiles::Delete(std::string_view name) { DosFile::Delete(CutName(name)); }

bool LayerFiles::Append(DosFile& file, std::string_view text) {
  int err = AppendWhole(file, text);
  if (err != 0) Report(err);
  return err == 0;
}

bool LayerFiles::AppendText(std::string_view name, std::string_view text) {
  DosFile file;
  return OpenForAppending(file, name) && Append(file, text);
}

bool LayerFiles::OpenForAppending(DosFile& file, std::string_view name) {
  return Open(file, name, OpenMode::ReadWrite) || Create(file, name);
}

bool LayerFiles::OpenTextAppend(DosFile& file, std::string_view name) {
  if (!OpenForAppending(file, name)) return false;
  int err = SeekToAppendPoint(file);
  if (err != 0) {
    Report(err);
    // The open had succeeded, so the file is closed here to keep a false result from leaving it
    // open with the caller.
    file.Close();
    return false;
  }
  return true;
}

}  // namespace brimwold
