/*
 * Adds the game's configuration, question file and title art to a test board, all held in memory
 * until one of the write methods puts them on disk.
 */
#include "tests/support/game_board.h"

#include <utility>

namespace brimwold::testing {

GameBoard::GameBoard(TestBoard board) : pcboard(std::move(board)) {
  // The order is the meaning: each entry is found by its line number, so none may be left out,
  // even when empty.
  pcboard.config = {"I", "Test Board", "Anna", "Quill", "", "VORN.USR", "BLT1", "Y", "3", "Y",
                    "0", "N",          "Y",    "Y",     "N", "N",       "0",    "N", "0", "",
                    "QUESTION.DAT", "NEW_QUES.DAT"};
  files["QUESTION.DAT"] = QuestionFileBytes({{"WHAT IS THE CAPITAL OF FRANCE", "PARIS"}});
  files["bwd.dat"] = "~ the title ~\r\n";
}

std::string& GameBoard::Setting(int line) {
  // Lines count from 1, so Setting(9) is the "3" for three guesses. A line outside 1-22 is out of
  // bounds.
  return pcboard.config[static_cast<std::size_t>(line - 1)];
}

void GameBoard::Write(const TempDir& dir) const {
  pcboard.Write(dir);
  for (const auto& [name, bytes] : files) dir.Write(name, bytes);
}

void GameBoard::WriteGameFiles(const TempDir& dir, const std::string& configName) const {
  dir.Write(configName, pcboard.ConfigText());
  for (const auto& [name, bytes] : files) dir.Write(name, bytes);
}

}  // namespace brimwold::testing
