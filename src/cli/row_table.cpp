/*
 * Lays out rows as terminal lines by display width rather than by bytes. The constructor fixes the
 * columns once, either fitted to a terminal width or wide; after that each line is made by
 * collecting a row's cells and joining them, and no line depends on another. A column's `cell`
 * index links the layout to the cells, so both must use the same numbering in each mode.
 * TablePrinter feeds rows by index through this and reports whether the stream still takes output.
 */
#include "cli/row_table.h"

#include <algorithm>
#include <ostream>

#include "cli/terminal_text.h"
#include "filelist/row_cells.h"
#include "texts/face_texts.h"

namespace tarvel::cli {
namespace {

constexpr const char* kCut = "...";
// Must stay the display width of kCut.
constexpr int kCutWidth = 3;
constexpr int kNameMinWidth = 16;
constexpr int kWideNameWidth = 24;
// The most that a long result text may claim ahead of the path.
constexpr int kResultMaxReserve = 30;
// Header() uses this size in both layouts, so it must also cover the fitted column ids.
constexpr int kMostCells = kColumnCount + 4;  // the wide table with loudness

// Decodes the code point at `i`, which must lie within the text, and moves `i` past it. The bytes
// E3 81 82 give 0x3042. Malformed text is not rejected: a sequence ends at the first byte that
// does not continue it, and a stray byte stands for itself. At least one byte is always used, so
// the loops that call this come to an end.
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t cp = extra == 3 ? (lead & 0x07) : extra == 2 ? (lead & 0x0F) : extra == 1 ? (lead & 0x1F) : lead;
  ++i;
  for (; extra > 0 && i < text.size() && (byte(i) & 0xC0) == 0x80; --extra, ++i) cp = (cp << 6) | (byte(i) & 0x3F);
  return cp;
}

bool IsWide(char32_t cp) {
  // The range that ends at 0xFF60 stops just before the half-width katakana, which therefore count
  // 1.
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1FAFF) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

// The code points of `text` with their widths.
struct Glyph {
  // Byte offsets into the text, with `end` one past the last byte, so that a cut never splits a
  // character.
  std::size_t begin, end;
  int width;
};

std::vector<Glyph> Glyphs(std::string_view text) {
  std::vector<Glyph> glyphs;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t begin = i;
    // NextCodePoint moves `i` while the width is worked out, so the end is known only afterwards.
    glyphs.push_back({begin, 0, IsWide(NextCodePoint(text, i)) ? 2 : 1});
    glyphs.back().end = i;
  }
  return glyphs;
}

std::string Padded(std::string text, int width, bool right) {
  // Text wider than the column is returned whole, never cut; the columns after it then shift to
  // the right on that line.
  const int pad = std::max(0, width - DisplayWidth(text));
  return right ? std::string(static_cast<std::size_t>(pad), ' ') + text
               : text + std::string(static_cast<std::size_t>(pad), ' ');
}

}  // namespace

int DisplayWidth(std::string_view text) {
  int width = 0;
  for (std::size_t i = 0; i < text.size();) width += IsWide(NextCodePoint(text, i)) ? 2 : 1;
  return width;
}

std::string FitMiddle(std::string_view text, int width) {
  if (DisplayWidth(text) <= width) return std::string(text);
  // No room is left for text on both sides of the dots. FitEnd then gives "..." at width 3 and
  // nothing below that.
  if (width <= kCutWidth) return FitEnd(text, width);
  const auto glyphs = Glyphs(text);
  // The head may take half of the room, rounded up, and the tail what the head left over.
  // "recording_final.wav" in 12 columns has a room of 9: "recor" and ".wav" around the dots. A
  // wide character that does not fit can leave the result a column short, which Join pads.
  const int room = width - kCutWidth;
  int headWidth = 0, tailWidth = 0;
  std::size_t head = 0, tail = glyphs.size();
  while (head < tail && headWidth + glyphs[head].width <= (room + 1) / 2) headWidth += glyphs[head++].width;
  while (tail > head && tailWidth + glyphs[tail - 1].width <= room - headWidth) tailWidth += glyphs[--tail].width;
  // Either side can be empty: in 4 columns the room is 1, and a wide character at both ends fits
  // on neither side.
  const std::size_t headEnd = head == 0 ? 0 : glyphs[head - 1].end;
  const std::size_t tailBegin = tail == glyphs.size() ? text.size() : glyphs[tail].begin;
  return std::string(text.substr(0, headEnd)) + kCut + std::string(text.substr(tailBegin));
}

std::string FitEnd(std::string_view text, int width) {
  if (DisplayWidth(text) <= width) return std::string(text);
  const int room = std::max(0, width - kCutWidth);
  int used = 0;
  std::size_t end = 0;
  for (const Glyph& glyph : Glyphs(text)) {
    // Stops at the first character that does not fit, even if a narrower one follows, so that the
    // kept text is an unbroken beginning.
    if (used + glyph.width > room) break;
    used += glyph.width;
    end = glyph.end;
  }
  return std::string(text.substr(0, end)) + (width >= kCutWidth ? kCut : "");
}

LoudnessCells ShownLoudness(const FileRow& row, const LoudnessCells& measured) {
  LoudnessCells shown = measured;
  if (row.outcome != Outcome::Ok) shown.outputLufs = shown.outputTruePeak = "";
  return shown;
}

// Keeps a reference to `texts`, which must outlive the table. `width` matters only to the fitted
// layout.
RowTable::RowTable(const Texts& texts, bool wide, bool loudness, int width)
    : texts_(texts), wide_(wide), loudness_(loudness) {
  if (wide) {
    LayOutWide(loudness);
  } else {
    LayOutFitted(loudness, width);
  }
}

void RowTable::LayOutFitted(bool loudness, int width) {
  // Widths of the widest usual cell: "0:00:00", "100.0", "0.000", "0.0000", "1.0", "-12.3".
  constexpr int kCellWidths[kFitColumnCount] = {0, 7, 5, 5, 5, 6, 3, 3, 5, 5, 0};
  // On a narrow terminal these go first, in this order.
  constexpr FittedColumn kDropOrder[] = {kFitOutputTruePeak, kFitOutputLufs, kFitHighGain, kFitLowGain,
                                         kFitRepair,         kFitLength,     kFitDistortion, kFitInputDb};
  std::vector<int> shown;
  for (int id = 0; id < kFitColumnCount; ++id) {
    if (loudness || (id != kFitOutputLufs && id != kFitOutputTruePeak)) shown.push_back(id);
  }
  // Results are kept whole where they are short enough, as are the numbers;
  // the path takes the rest.
  int resultReserve = 0;
  // Rows are printed as they finish, so the widths cannot wait for the real results. The longest
  // text an outcome can show is reserved instead, up to the cap.
  for (const OutcomeTexts& entry : AllOutcomeTexts()) {
    resultReserve = std::max(resultReserve, std::min(kResultMaxReserve, DisplayWidth(ShownResult(texts_, entry.outcome))));
  }
  const auto columnWidth = [&](int id) { return std::max(kCellWidths[id], DisplayWidth(texts_.fittedHeaders[id])); };
  // Two spaces after the path and before the result, one between numbers.
  const auto gapBefore = [&](std::size_t at) { return at == 0 ? 0 : at == 1 || shown[at] == kFitResult ? 2 : 1; };
  const auto fixedWidth = [&] {  // all but the path and the result
    int total = 0;
    for (std::size_t at = 1; at < shown.size(); ++at) total += gapBefore(at) + (shown[at] == kFitResult ? 0 : columnWidth(shown[at]));
    return total;
  };
  // Checked before each drop, so no more columns go than needed. The path, the output level and
  // the result are not in the list and always stay.
  for (FittedColumn drop : kDropOrder) {
    if (fixedWidth() + kNameMinWidth + resultReserve <= width) break;
    std::erase(shown, drop);
  }
  // With 100 columns, 45 fixed and 20 reserved, the path gets 35. On a very narrow terminal the
  // minimum wins, and the line can be longer than the terminal.
  const int nameWidth = std::max(kNameMinWidth, width - fixedWidth() - resultReserve);
  for (std::size_t at = 0; at < shown.size(); ++at) {
    const int id = shown[at];
    const std::string header = texts_.fittedHeaders[id];
    if (id == kFitName) {
      columns_.push_back({header, nameWidth, Fit::CutMiddle, 0, id});
    } else if (id == kFitResult) {
      // This equals the reserve unless the path was held at its minimum; then it can shrink, even
      // below zero, and the header's width is the floor.
      const int rest = std::max(width - fixedWidth() - nameWidth, DisplayWidth(header));
      columns_.push_back({header, rest, Fit::CutEnd, gapBefore(at), id});
    } else {
      columns_.push_back({header, columnWidth(id), Fit::PadRight, gapBefore(at), id});
    }
  }
}

void RowTable::LayOutWide(bool loudness) {
  constexpr int kCellWidths[kColumnCount] = {kWideNameWidth, 7, 16, 5, 16, 5, 7, 7, 0, 12, 3, 3};
  for (int c = 0; c < kColumnCount; ++c) {
    const std::string header = texts_.wideHeaders[c];
    // The usual long result sets the width. A longer one is still shown whole and pushes the later
    // columns of its line to the right.
    const int cellWidth = c == kColResult ? DisplayWidth(ShownResult(texts_, Outcome::SkippedExists)) : kCellWidths[c];
    columns_.push_back({header, std::max(cellWidth, DisplayWidth(header)), Fit::Pad, c == 0 ? 0 : 2, c});
  }
  if (loudness) {
    for (int k = 0; k < 4; ++k) {
      const std::string header = texts_.loudnessHeaders[k];
      // The loudness cells follow directly after the regular ones, as Cells() appends them.
      columns_.push_back({header, std::max(5, DisplayWidth(header)), Fit::Pad, 2, kColumnCount + k});
    }
  }
}

std::vector<std::string> RowTable::Cells(const FileRow& row, const LoudnessCells& loudness) const {
  const auto& c = row.cells;
  const std::string result = ShownResult(texts_, row.outcome);
  if (wide_) {
    std::vector<std::string> cells(c.begin(), c.end());
    cells[kColName] = TerminalText(cells[kColName]);
    cells[kColSubfolder] = TerminalText(cells[kColSubfolder]);
    for (int column = 0; column < kColumnCount; ++column) {
      // Figures are formatted anew from the row's values, replacing the stored cell text.
      if (IsFigureColumn(column)) cells[column] = FigureCell(row.figures, column);
    }
    cells[kColResult] = result;
    if (loudness_) {
      cells.insert(cells.end(), {loudness.inputLufs, loudness.inputTruePeak, loudness.outputLufs, loudness.outputTruePeak});
    }
    return cells;
  }
  // Filled for every fitted column, dropped ones too; Join picks those that the layout kept.
  std::vector<std::string> cells(kFitColumnCount);
  cells[kFitName] = TerminalText(c[kColSubfolder] + c[kColName]);
  cells[kFitLength] = c[kColLength];
  cells[kFitInputDb] = FigureCell(row.figures, kColInputDb);
  cells[kFitOutputDb] = FigureCell(row.figures, kColOutputDb);
  cells[kFitDistortion] = FigureCell(row.figures, kColDistortion);
  cells[kFitRepair] = FigureCell(row.figures, kColRepair);
  cells[kFitLowGain] = FigureCell(row.figures, kColLowGain);
  cells[kFitHighGain] = FigureCell(row.figures, kColHighGain);
  cells[kFitOutputLufs] = loudness.outputLufs;
  cells[kFitOutputTruePeak] = loudness.outputTruePeak;
  cells[kFitResult] = result;
  return cells;
}

std::string RowTable::Join(const std::vector<std::string>& cells) const {
  std::string line;
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    const Column& column = columns_[c];
    if (c > 0) line.append(static_cast<std::size_t>(column.gapBefore), ' ');
    const std::string& cell = cells[column.cell];
    switch (column.fit) {
      case Fit::Pad: line += Padded(cell, column.width, false); break;
      case Fit::PadRight: line += Padded(cell, column.width, true); break;
      case Fit::CutMiddle: line += Padded(FitMiddle(cell, column.width), column.width, false); break;
      // Not padded, because the result is the last column. An empty result would leave its gap
      // behind, which is why trailing spaces are removed below.
      case Fit::CutEnd: line += FitEnd(cell, column.width); break;
    }
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::string RowTable::Header() const {
  std::vector<std::string> headers(kMostCells);
  // Headers are placed under the same indexes as the cells, so Join aligns and cuts them just as
  // it does a row.
  for (const Column& column : columns_) headers[column.cell] = column.header;
  return Join(headers);
}

std::string RowTable::Line(const FileRow& row, const LoudnessCells& loudness) const { return Join(Cells(row, loudness)); }

bool TablePrinter::Header() { return Print(table_.Header()); }

bool TablePrinter::Row(int row) {
  const FileRow& cells = list_.rows[row];
  // `loudness_` must have an entry for every row that is printed.
  return Print(table_.Line(cells, ShownLoudness(cells, loudness_[row])));
}

bool TablePrinter::Print(const std::string& line) {
  // Quiet counts as success, so that the caller does not take it for a closed stream.
  if (quiet_) return true;
  out_ << line << '\n' << std::flush;
  // Read after the flush, so a failed write shows on the line that met it; the stream then stays
  // failed for later lines.
  return static_cast<bool>(out_);
}

}  // namespace tarvel::cli
