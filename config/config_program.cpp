#include "config/config_program.h"

#include <filesystem>
#include <string>
#include <string_view>

#include "config/config_prompts.h"
#include "platform/dos/dos_file.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_rewrite.h"
#include "platform/dos/text_file.h"

namespace brimwold {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

RunTimeError Fault(int number) { return RunTimeError{number, 0}; }

void Show(DoorLayer& layer, ShownText shown, std::string_view after = {}) {
  std::string text = layer.Colour(shown.slot);
  text.append(shown.text);
  text.append(after);
  layer.DisplayText(text);
}

void ShowLine(DoorLayer& layer, ShownText shown, std::string_view after = {}) {
  Show(layer, shown, after);
  layer.NewLine();
}

bool Written(const DosFile::Transfer& t, std::size_t size) { return t.error == 0 && t.count == size; }

// Making the backup over the configuration file itself would empty it before it is copied.
bool IsTheBackup(const DosFile& oldFile) {
  std::error_code ec;
  return std::filesystem::equivalent(oldFile.Path(), ResolveDosPath(kConfigBackupFile), ec);
}

// Line by line after an unconditional first line, so an empty old file gives one empty line.
std::optional<RunTimeError> CopyToBackup(DosFile& oldFile) {
  DosFile backup;
  if (int err = backup.Create(kConfigBackupFile); err != 0) return Fault(err);
  TextReader reader(oldFile);
  do {
    std::string line = reader.ReadLine();
    if (reader.Error() != 0) return Fault(kRunErrorReadPastEnd);
    line.append(kLineEnd);
    if (!Written(backup.Write(line), line.size())) return Fault(kRunErrorWrite);
  } while (!reader.AtEnd());
  if (reader.Error() != 0) return Fault(kRunErrorReadPastEnd);
  return std::nullopt;
}

// The old file's lines as the backup holds them, one per configuration line; empty past its
// end, and every one empty when there was no old file.
class OldValues {
 public:
  int Open() {
    int err = file_.Open(kConfigBackupFile, OpenMode::Read);
    if (err == 0) reader_ = TextReader(file_);
    return err;
  }
  std::string Next() { return file_.IsOpen() ? reader_.ReadLine() : std::string(); }
  bool Failed() const { return reader_.Error() != 0; }

 private:
  DosFile file_;
  TextReader reader_;
};

// The title and the offer to stop before anything is touched.
bool WantsToContinue(DoorLayer& layer, LineInput& in) {
  layer.ClearLocalScreen();
  ShowLine(layer, kCfgTitle);
  ShowLine(layer, kCfgVersion);
  layer.NewLine();
  Show(layer, kCfgContinue);
  return UpperAnswer(in.ReadText()) == "Y";
}

std::string AskFileName(DoorLayer& layer, LineInput& in) {
  layer.ClearLocalScreen();
  ShowLine(layer, kCfgCapsNote);
  ShowLine(layer, kCfgNamePrompt);
  ShowLine(layer, kCfgNameDefault);
  std::string name = in.ReadName();
  return name.empty() ? std::string(kDefaultConfigFile) : name;
}

// The old file, when it can be read at all, goes to the backup; `hasOld` tells whether it did.
std::optional<RunTimeError> BackUpOldFile(DoorLayer& layer, const std::string& name, bool& hasOld) {
  DosFile oldFile;
  hasOld = oldFile.Open(name, OpenMode::Read) == 0;
  if (!hasOld) return std::nullopt;
  if (IsTheBackup(oldFile)) return Fault(kDosAccessDenied);
  Show(layer, kCfgBackingUp, name);
  if (auto fault = CopyToBackup(oldFile)) return fault;
  ShowLine(layer, kCfgBackupDone);
  return std::nullopt;
}

std::string AskLine(DoorLayer& layer, LineInput& in, const ConfigPass& pass, bool hasOld,
                    std::string_view oldValue) {
  ShowLine(layer, ShownText{kCfgPromptSlot, pass.Prompt()});
  if (hasOld) ShowLine(layer, kCfgOld, oldValue);
  Show(layer, kCfgNew);
  return in.ReadText();
}

// The 22 lines, asked in order. The new file takes the old one's place only when all 22 lines
// are in it, so a failure or an interrupted run leaves the old file as it was.
std::optional<RunTimeError> WriteConfigFile(DoorLayer& layer, LineInput& in,
                                            const std::string& name, bool hasOld) {
  FileRewrite config;
  if (int err = config.Begin(name); err != 0) return Fault(err);
  OldValues old;
  if (hasOld) {
    if (int err = old.Open(); err != 0) return Fault(err);
  }
  ConfigPass pass;
  while (!pass.Done()) {
    std::string oldValue = old.Next();
    if (old.Failed()) return Fault(kRunErrorReadPastEnd);
    std::string answer = pass.Asked() ? AskLine(layer, in, pass, hasOld, oldValue) : std::string();
    std::string line = pass.Take(answer, oldValue);
    line.append(kLineEnd);
    if (!Written(config.Write(line), line.size())) return Fault(kRunErrorWrite);
  }
  if (int err = config.Commit(); err != 0) return Fault(err);
  return std::nullopt;
}

}  // namespace

std::optional<RunTimeError> RunConfigProgram(DoorLayer& layer, LineInput& in) {
  layer.GraphicsMode = true;
  // Without a visit the local echo is the only place text goes.
  layer.Pcb.Display.Set(true);
  if (!WantsToContinue(layer, in)) return std::nullopt;
  std::string name = AskFileName(layer, in);
  bool hasOld = false;
  if (auto fault = BackUpOldFile(layer, name, hasOld)) return fault;
  if (auto fault = WriteConfigFile(layer, in, name, hasOld)) return fault;
  layer.ClearLocalScreen();
  ShowLine(layer, kCfgThanks);
  return std::nullopt;
}

}  // namespace brimwold
