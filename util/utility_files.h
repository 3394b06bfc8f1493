// The file work of VORNUTIL, shared by its menu items and its upkeep commands: every failing
// file operation other than the opens an operation expects to fail ends the run at once with
// its run-time error ("Runtime error N at 0000:0000." and status N).
//
//   UtilityFiles files;                              // a menu item has its UtilityContext
//   std::optional<RunTimeError> stop = RunStoppable([&] {
//     files.CheckFile(file.Open(name, OpenMode::Read));  // 0 goes on, any other stops
//     while (files.ReadRecord(file, record)) ...          // a read error stops with 100
//   });
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "platform/base/record_fields.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/file_rewrite.h"
#include "platform/runtime/run_time_error.h"

namespace brimwold {

// How a run-time error stop unwinds from an operation to the program's end: thrown only by
// UtilityFiles::RunTimeStop and caught by RunStoppable, so every file and the terminal are
// released on the way out.
struct UtilityStop {
  RunTimeError error;
};

// Runs `body`; the run-time error of a stop inside it, or nullopt when it returned.
std::optional<RunTimeError> RunStoppable(const std::function<void()>& body);

class UtilityFiles {
 public:
  [[noreturn]] void RunTimeStop(int number);
  // Stops with the DOS error of a failed open, create, seek, rename or delete; 0 goes on.
  void CheckFile(int dosError) {
    if (dosError != 0) RunTimeStop(dosError);
  }

  // The next record of a file of records: false at the end of the file (bytes short of a whole
  // record at the end are no record); a read error stops with 100.
  template <FixedRecord Record>
  bool ReadRecord(DosFile& file, Record& record) {
    std::uint8_t bytes[sizeof(Record)];
    DosFile::Transfer t = file.Read(bytes, sizeof bytes);
    if (t.error != 0) RunTimeStop(kRunErrorReadPastEnd);
    if (t.count < sizeof bytes) return false;
    record = RecordFromBytes<Record>(bytes);
    return true;
  }
  // Writes a record (to an open file, or to a whole-file rewrite); a failed write stops with 101.
  template <FixedRecord Record>
  void WriteRecord(DosFile& file, const Record& record) {
    CheckWrite(file.Write(RecordBytes(record).data(), sizeof(Record)), sizeof(Record));
  }
  template <FixedRecord Record>
  void WriteRecord(FileRewrite& file, const Record& record) {
    CheckWrite(file.Write(RecordBytes(record).data(), sizeof(Record)), sizeof(Record));
  }
  // Stops with 101 unless the whole text was written.
  void CheckWrite(const DosFile::Transfer& written, std::size_t size);
};

}  // namespace brimwold
