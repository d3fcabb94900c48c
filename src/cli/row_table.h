#pragma once
// The rows as the terminal shows them: a header line, then one line per
// row, each line complete in itself so that rows can be printed as they
// finish. Names are escaped (TerminalText); results are shown in the
// language of the texts.

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_texts.h"
#include "filelist/file_row.h"

namespace tarvel::cli {

// Terminal columns a UTF-8 text takes (East Asian wide characters count 2,
// half-width katakana 1).
int DisplayWidth(std::string_view text);

// `text` within `width` columns: cut in the middle ("long...name.wav") or
// at the end ("cannot make tem..."); unchanged when it fits.
std::string FitMiddle(std::string_view text, int width);
std::string FitEnd(std::string_view text, int width);

// Integrated loudness and true peak texts of one row (empty when not measured).
struct LoudnessCells {
  std::string inputLufs, inputTruePeak, outputLufs, outputTruePeak;
};

// The loudness cells a row shows: the output's only after "OK" (a failed
// write measured an output that was never written).
LoudnessCells ShownLoudness(const FileRow& row, const LoudnessCells& measured);

class RowTable {
 public:
  // Fitted: the path (subfolder and name), length, input and output level,
  // distortion, repair, tone gains, with `loudness` the output's LUFS and
  // true peak, and the result, within `width` columns: a long path is cut
  // in the middle, a long result at the end, and on a narrow terminal the
  // numbers the output level can do without go first. Wide: the twelve
  // columns and with `loudness` the four loudness columns, nothing cut.
  RowTable(const Texts& texts, bool wide, bool loudness, int width);

  std::string Header() const;
  std::string Line(const FileRow& row, const LoudnessCells& loudness) const;

 private:
  enum class Fit { Pad, PadRight, CutMiddle, CutEnd };
  struct Column {
    std::string header;
    int width = 0;
    Fit fit = Fit::Pad;
    int gapBefore = 1;
    int cell = 0;  // which of the cells a row gives
  };

  void LayOutFitted(bool loudness, int width);
  void LayOutWide(bool loudness);
  std::vector<std::string> Cells(const FileRow& row, const LoudnessCells& loudness) const;
  std::string Join(const std::vector<std::string>& cells) const;

  const Texts& texts_;
  bool wide_;
  bool loudness_;
  std::vector<Column> columns_;
};

// Where finished rows go: false when the stream is closed.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual bool Header() = 0;
  virtual bool Row(int row) = 0;
};

// The table on a stream, each line flushed as it is printed (a pipe sees
// it at once); with `quiet` nothing.
class TablePrinter final : public RowSink {
 public:
  TablePrinter(std::ostream& out, const RowTable& table, const FileList& list,
               const std::vector<LoudnessCells>& loudness, bool quiet)
      : out_(out), table_(table), list_(list), loudness_(loudness), quiet_(quiet) {}

  bool Header() override;
  bool Row(int row) override;

 private:
  bool Print(const std::string& line);

  std::ostream& out_;
  const RowTable& table_;
  const FileList& list_;
  const std::vector<LoudnessCells>& loudness_;
  bool quiet_;
};

}  // namespace tarvel::cli
