/*
 * Turns a ladder into a web page and a JSON text and writes them to disk. Both builders first copy
 * the ladder into rows through RowsOf, so the two show the same order, dates and UTF-8 names.
 * Escaping waits until a text is put into its output, because HTML and JSON need different
 * escapes. The builders touch no file and take the time as an argument; WriteWebStandings joins
 * them to the disk, and WebFailureText words the failure it may return.
 */
#include "game/web_standings.h"

#include <cstdint>
#include <vector>

#include "game/standings.h"
#include "platform/base/cp437.h"
#include "platform/base/web_text.h"
#include "platform/dos/dos_error.h"

namespace brimwold {
namespace {

// Written as XHTML-compatible HTML5 (every element closed, only XML's character references) of
// the elements older HTML parsers know too, the landmarks as roles, so any strict parser, an XML
// one included, reads it without a complaint.
constexpr std::string_view kStyle =
    "body{font-family:system-ui,sans-serif;line-height:1.4;margin:0 auto;max-width:48em;"
    "padding:1em;color:#1b1b1b;background:#fafaf7}\n"
    ".head{text-align:center}\n"
    ".bbs{margin:0;font-size:1.1em}\n"
    "h1{margin:.1em 0;font-size:2em}\n"
    ".holder{margin:0 0 1em}\n"
    ".ladder{overflow-x:auto}\n"
    "table{border-collapse:collapse;width:100%}\n"
    "th,td{padding:.35em .6em;border-bottom:1px solid #ccc;text-align:left;white-space:nowrap}\n"
    "th.n,td.n{text-align:right}\n"
    "tbody tr:first-child{font-weight:bold}\n"
    ".foot{margin-top:1em;font-size:.9em;color:#555}\n"
    "@media (prefers-color-scheme:dark){body{color:#e8e8e8;background:#16161a}"
    "th,td{border-color:#444}.foot{color:#aaa}}\n";

// One player as both files show him, the texts in UTF-8.
struct WebRow {
  // Counted from 1, the number Ladder::Entry takes.
  int Position = 0;
  std::string Name;
  std::int32_t Points = 0;
  int TimesChallenged = 0;
  int TimesLost = 0;
  std::string LastOn;    // as stored
  std::string LastTurn;  // YYYY-MM-DD, empty when LastOn is no date
};

// Names and LastOn leave here in UTF-8 but not yet escaped. LastTurnDate gets the stored bytes,
// since it counts characters and looks for plain digits.
std::vector<WebRow> RowsOf(const Ladder& ladder) {
  std::vector<WebRow> rows;
  rows.reserve(static_cast<std::size_t>(ladder.PlayerCount));
  for (int i = 1; i <= ladder.PlayerCount; ++i) {
    const PlayerRecord& p = ladder.Entry(i);
    std::string lastOn = p.LastOn.Get();
    rows.push_back({i, Utf8FromCp437(p.FullName.Get()), p.Points.Get(), p.TimesChallenged.Get(),
                    p.TimesLost.Get(), Utf8FromCp437(lastOn), LastTurnDate(lastOn)});
  }
  return rows;
}

// Pads with zeros on the left and never cuts: 7 at width 2 gives "07", 2024 at width 2 stays
// "2024".
std::string Digits(int n, std::size_t width) {
  std::string text = std::to_string(n);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

std::string IsoDate(int year, int month, int day) {
  return Digits(year, 4) + "-" + Digits(month, 2) + "-" + Digits(day, 2);
}

// Gives for example "2024-03-05T09:07:00": milliseconds are dropped and no zone offset is added.
std::string IsoDateTime(const LocalTime& t) {
  return IsoDate(t.year, t.month, t.day) + "T" + Digits(t.hour, 2) + ":" + Digits(t.minute, 2) +
         ":" + Digits(t.second, 2);
}

// For texts still in the PC character set. The names in a WebRow are UTF-8 already and go to
// HtmlEscaped directly; here their bytes would be converted a second time.
std::string Html(std::string_view pcText) { return HtmlEscaped(Utf8FromCp437(pcText)); }

// The text goes in as it is, so a caller must escape whatever may hold markup characters.
std::string Cell(std::string_view text, bool number = false) {
  return std::string(number ? "<td class=\"n\">" : "<td>") + std::string(text) + "</td>";
}

// A valid date is only digits and hyphens and needs no escaping. A LastOn that is no date is shown
// as stored, escaped, so the sysop can see what the record holds.
std::string LastTurnCell(const WebRow& row) {
  if (!row.LastTurn.empty()) return Cell(row.LastTurn);
  return Cell(row.LastOn.empty() ? "not yet" : HtmlEscaped(row.LastOn));
}

// The points flag is tested once for the heading and once in each row; both tests must agree, or
// the cells after Name slide under the wrong headings.
std::string LadderTable(const std::vector<WebRow>& rows, bool points) {
  std::string out = "<div class=\"ladder\">\n<table>\n<thead>\n<tr>";
  out += "<th scope=\"col\" class=\"n\">Position</th><th scope=\"col\">Name</th>";
  if (points) out += "<th scope=\"col\" class=\"n\">Points</th>";
  out += "<th scope=\"col\" class=\"n\">Challenged</th><th scope=\"col\" class=\"n\">Lost</th>";
  out += "<th scope=\"col\">Last turn</th></tr>\n</thead>\n<tbody>\n";
  for (const WebRow& row : rows) {
    out += "<tr>" + Cell(std::to_string(row.Position), true) + Cell(HtmlEscaped(row.Name));
    if (points) out += Cell(std::to_string(row.Points), true);
    out += Cell(std::to_string(row.TimesChallenged), true) +
           Cell(std::to_string(row.TimesLost), true) + LastTurnCell(row) + "</tr>\n";
  }
  out += "</tbody>\n</table>\n</div>\n";
  return out;
}

std::string Players(int count) {
  return count == 1 ? "1 player" : std::to_string(count) + " players";
}

}  // namespace

// The values are matched to the fields by position. The last two are both bool, so swapping them
// would still compile.
WebStandingsSettings WebSettingsOf(const GameSettings& settings) {
  return {settings.BbsName, settings.PointsInEffect, settings.ZellOption};
}

// An empty folder stays empty, which leaves bare file names in the current folder; adding a slash
// to it would point at the root. "/srv/www" and "/srv/www/" give the same paths, and a closing
// backslash is kept as a separator too.
WebStandingsFiles WebFilesIn(std::string_view folder) {
  std::string base(folder);
  if (!base.empty() && base.back() != '/' && base.back() != '\\') base += '/';
  return {base + std::string(kWebPageName), base + std::string(kWebDataName)};
}

// "240229" splits into 24, 2 and 29 and gives "2024-02-29"; "230229" gives an empty text, as that
// February has 28 days.
std::string LastTurnDate(std::string_view lastOn) {
  if (lastOn.size() != 6) return {};
  for (char c : lastOn) {
    if (c < '0' || c > '9') return {};
  }
  // The loop above has let only digits through, so each pair is a number from 0 to 99.
  auto two = [&](std::size_t at) { return (lastOn[at] - '0') * 10 + (lastOn[at + 1] - '0'); };
  int yy = two(0);
  int year = LastOnYear(yy);
  int month = two(2);
  int day = two(4);
  // The month is tested first because DaysInMonth uses it as a table index; the short circuit
  // keeps 0 or 13 away from it.
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return {};
  return IsoDate(year, month, day);
}

std::string WebStandingsPage(const Ladder& ladder, const WebStandingsSettings& settings,
                             const LocalTime& made) {
  std::vector<WebRow> rows = RowsOf(ladder);
  std::string title(LadderTitle(ladder, settings.ZellOption));
  // Escaped once here for both the title element and the heading; when empty, both leave the
  // board's name out.
  std::string bbs = Html(settings.BbsName);
  std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n";
  out += "<title>" + title + (bbs.empty() ? "" : " - " + bbs) + "</title>\n";
  out += "<style>\n" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  out += "<div class=\"head\" role=\"banner\">\n";
  if (!bbs.empty()) out += "<p class=\"bbs\">" + bbs + " presents</p>\n";
  out += "<h1>" + title + "</h1>\n";
  // Both branches close the banner and open the main part, which the footer code below closes. The
  // empty case must be split off before rows.front() is used, as an empty vector has no first
  // element.
  if (rows.empty()) {
    out += "<p class=\"holder\">Nobody holds the title yet.</p>\n</div>\n<div role=\"main\">\n";
    out += "<p>No one is on the ladder yet.</p>\n";
  } else {
    out += "<p class=\"holder\"><strong>" + HtmlEscaped(rows.front().Name) +
           "</strong> holds the title " + title + ".</p>\n</div>\n<div role=\"main\">\n";
    out += LadderTable(rows, settings.PointsInEffect);
  }
  out += "</div>\n<div class=\"foot\" role=\"contentinfo\">\n<p>" +
         Players(static_cast<int>(rows.size())) + ". Made " +
         IsoDate(made.year, made.month, made.day) + " " + Digits(made.hour, 2) + ":" +
         Digits(made.minute, 2) + ".</p>\n</div>\n";
  out += "</body>\n</html>\n";
  return out;
}

// Each player object has the same keys whatever the settings, so scripts can rely on them: where
// the page drops the points column, this writes null.
std::string WebStandingsJson(const Ladder& ladder, const WebStandingsSettings& settings,
                             const LocalTime& made) {
  std::vector<WebRow> rows = RowsOf(ladder);
  std::string out = "{\n";
  out += "  \"bbs\": " + JsonQuoted(Utf8FromCp437(settings.BbsName)) + ",\n";
  out += "  \"title\": " + JsonQuoted(LadderTitle(ladder, settings.ZellOption)) + ",\n";
  // The null is written bare, so it is JSON's null and not a name spelled "null".
  out += "  \"title_holder\": " + (rows.empty() ? "null" : JsonQuoted(rows.front().Name)) + ",\n";
  out += "  \"points_in_effect\": " + std::string(settings.PointsInEffect ? "true" : "false") +
         ",\n";
  out += "  \"made\": " + JsonQuoted(IsoDateTime(made)) + ",\n";
  out += "  \"players\": [";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const WebRow& row = rows[i];
    // The comma comes before each entry but the first, so none trails after the last, which JSON
    // does not allow.
    out += i == 0 ? "\n" : ",\n";
    out += "    {\"position\": " + std::to_string(row.Position);
    out += ", \"name\": " + JsonQuoted(row.Name);
    out += ", \"points\": " + (settings.PointsInEffect ? std::to_string(row.Points) : "null");
    out += ", \"times_challenged\": " + std::to_string(row.TimesChallenged);
    out += ", \"times_lost\": " + std::to_string(row.TimesLost);
    // A reader gets null when LastOn is no date and can still look at last_on, which carries the
    // stored text.
    out += ", \"last_turn\": " + (row.LastTurn.empty() ? "null" : JsonQuoted(row.LastTurn));
    out += ", \"last_on\": " + JsonQuoted(row.LastOn) + "}";
  }
  // With no rows the bracket closes on the same line, giving "players": [].
  out += rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

// An empty PagePath skips only the page and the data is still written. With both paths empty
// nothing is written and the result is no failure.
FileFailure WriteWebStandings(const Ladder& ladder, const WebStandingsSettings& settings,
                              const LocalTime& made, const WebStandingsFiles& files) {
  if (!files.PagePath.empty()) {
    FileFailure f = RewriteWholeFile(files.PagePath, WebStandingsPage(ladder, settings, made));
    if (f.Failed()) return f;
  }
  if (files.DataPath.empty()) return FileFailure::None();
  return RewriteWholeFile(files.DataPath, WebStandingsJson(ladder, settings, made));
}

// The write error has its wording here; the other codes get theirs from DosErrorReason.
std::string WebFailureText(const FileFailure& failure) {
  std::string reason = failure.DosError == kRunErrorWrite ? std::string("write error")
                                                          : DosErrorReason(failure.DosError);
  return "Web ladder not written (" + reason + "): " + failure.FileName;
}

}  // namespace brimwold
