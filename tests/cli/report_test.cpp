// The report: its shape and types, the status word of every result text a
// file can get, CSV, standard output, names that are not UTF-8.
#include <fstream>

#include "cli_harness.h"

namespace tarvel::cli_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One chunk for Riff to write. The id needs at least four characters, and a nonzero claimedSize
// lets the header disagree with the body, to build damaged files.
struct Chunk {
  const char* id;
  Bytes body;
  std::uint32_t claimedSize = 0;  // 0: the body's size
};

// A RIFF/WAVE file of these chunks, the RIFF size counting them.
Bytes Riff(const std::vector<Chunk>& chunks) {
  Bytes body;
  for (const Chunk& chunk : chunks) {
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<std::uint8_t>(chunk.id[i]));
    // Only the size field takes the claim; the bytes written are the body's own. A claim of 4000
    // over 40 bytes makes a file that is cut short.
    testing::PutU32(body, chunk.claimedSize ? chunk.claimedSize : static_cast<std::uint32_t>(chunk.body.size()));
    body.insert(body.end(), chunk.body.begin(), chunk.body.end());
    // Padding follows the real body, not the claimed size, so the next chunk starts at an even
    // offset.
    if (chunk.body.size() % 2) body.push_back(0);
  }
  Bytes file;
  testing::PutId(file, "RIFF");
  // The 4 is for "WAVE". Claimed sizes do not enter, so the RIFF size stays true even when a
  // chunk's is not.
  testing::PutU32(file, static_cast<std::uint32_t>(body.size() + 4));
  testing::PutId(file, "WAVE");
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

// The 16-byte body of a "fmt " chunk. Nothing is checked, so a test can ask for 6 channels or
// none.
Bytes Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  Bytes fmt;
  testing::PutU16(fmt, tag);
  testing::PutU16(fmt, channels);
  testing::PutU32(fmt, rate);
  // Bytes per second, then bytes per frame: 44100 Hz, 2 channels and 16 bits give 176400 and 4.
  testing::PutU32(fmt, rate * channels * bits / 8);
  testing::PutU16(fmt, static_cast<std::uint16_t>(channels * bits / 8));
  testing::PutU16(fmt, bits);
  return fmt;
}

bool IsNumberOrNull(const nlohmann::ordered_json& value) { return value.is_number() || value.is_null(); }

// One of the four files is not 16-bit, so the run ends with status 1 and the report has both a
// failed row and good ones.
TEST_F(BatchCli, ReportIsOneObjectWithTypedNumbers) {
  MakeFolder();
  ASSERT_EQ(Batch({in.string(), out.string(), "-j", "2", "--loudness", "--limiter", "--target", "88.75",
                   "--memory-limit", "64M", "--report", (dir / "r.json").string()})
                .status,
            1);
  const auto report = ReadJson(dir / "r.json");
  std::vector<std::string> keys;
  for (const auto& [key, value] : report.items()) keys.push_back(key);
  // The ordered JSON type keeps the order of the text, so this checks the order of the keys too.
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "settings", "rows", "summary"}));
  EXPECT_EQ(report["version"], TARVEL_PROJECT_VERSION);

  const auto& settings = report["settings"];
  // 88.75 was asked for: the target is cut to one decimal, not rounded up to 88.8.
  EXPECT_EQ(settings["target_db"], 88.7);
  // The limit and the tone setting were not given on the command line, so these are defaults.
  EXPECT_EQ(settings["limit_percent"], 0.1);
  EXPECT_EQ(settings["limiter"], true);
  EXPECT_EQ(settings["tone"], true);
  EXPECT_EQ(settings["jobs"], 2);
  EXPECT_EQ(settings["memory_limit_bytes"], 64u << 20);
  EXPECT_EQ(settings["input_dir"], in.string());
  EXPECT_TRUE(settings["files_from"].is_null());
  // Without --shard, a run counts as shard 1 of 1.
  EXPECT_EQ(settings["shard"], (nlohmann::ordered_json{{"index", 1}, {"count", 1}}));

  for (const auto& row : report["rows"]) {
    const std::string file = row["file"];
    if (row["result"] == "OK") {
      EXPECT_EQ(row["status"], "ok");
      // Each row has the value as text and as a number. The two must be exactly equal, so the
      // number may not carry more digits than the text shows.
      EXPECT_EQ(row["output_level_db"], std::stod(row["output_db"].get<std::string>())) << file;
      EXPECT_EQ(row["distortion_percent"], std::stod(row["distortion"].get<std::string>())) << file;
      // The text is a factor and the number is decibels: a factor of 2 is about 6.02 dB. The
      // tolerance allows for the rounding of both.
      EXPECT_NEAR(row["low_gain_db"].get<double>(), 20 * std::log10(std::stod(row["low_gain"].get<std::string>())), 0.01);
      EXPECT_TRUE(row["output_loudness_lufs"].is_number()) << file;
      EXPECT_TRUE(row["input_true_peak_dbtp"].is_number()) << file;
    } else {
      EXPECT_EQ(row["status"], "failed_format_bits") << file;
      EXPECT_EQ(row["result"], "16Bit音源ではありません");
      for (const char* key : {"input_level_db", "output_level_db", "distortion_percent", "low_gain_db",
                              "input_loudness_lufs", "output_true_peak_dbtp"}) {
        // A value that was not measured is null, not 0, which would read as a real level.
        EXPECT_TRUE(row[key].is_null()) << key;
      }
    }
    // Holds for the failed row as well.
    EXPECT_TRUE(row["length_s"].is_number_integer()) << file;
    for (const char* key : {"input_level_db", "repair_percent", "high_gain_db", "output_loudness_lufs"}) {
      EXPECT_TRUE(IsNumberOrNull(row[key])) << key;
    }
  }
  const auto& summary = report["summary"];
  EXPECT_EQ(summary["files"], 4);
  EXPECT_EQ(summary["ok"], 3);
  EXPECT_EQ(summary["failed"], 1);
  // Just the statuses that occurred are listed, sorted by name; the comparison depends on that
  // order.
  EXPECT_EQ(summary["statuses"], (nlohmann::ordered_json{{"failed_format_bits", 1}, {"ok", 3}}));
  EXPECT_EQ(summary["aborted"], false);
  EXPECT_TRUE(summary["wall_time_s"].is_number());
}

// Each file the reader refuses gets its result text exactly, and a word.
TEST_F(BatchCli, EveryReadFailureHasItsStatusWord) {
  // A format the reader accepts, and 40 bytes of data, which is 10 stereo frames. Most cases spoil
  // one thing about this pair.
  const Bytes pcm = Format(1, 2, 44100, 16), data(40, 1);
  // The names start with a to l so that the rows come in the order of this table. g-float is
  // neither PCM nor 16-bit and must be reported for its bits, while the extensible case has 16
  // bits and so gets the PCM message.
  const struct {
    const char* name;
    Bytes bytes;
    const char* result;
    const char* status;
    const char* english;
  } cases[] = {
      {"a-text.wav", {'h', 'e', 'l', 'l', 'o'}, "WAVファイルではありません", "failed_read_not_wav", "not a WAV file"},
      {"b-no-fmt.wav", Riff({{"data", data}}), "ファイルフォーマット不正", "failed_read_no_fmt", "no fmt chunk"},
      {"c-fmt-cut.wav", Riff({{"fmt ", {1, 0, 2, 0}, 16}}), "ファイルサイズ異常", "failed_read_fmt_size", "fmt chunk cut short"},
      {"d-six.wav", Riff({{"fmt ", Format(1, 6, 44100, 16)}, {"data", data}}), "音源が2Chを超えています",
       "failed_format_channels", "more than 2 channels"},
      {"e-none.wav", Riff({{"fmt ", Format(1, 0, 44100, 16)}, {"data", data}}), "音源のCh数が0以下です",
       "failed_format_no_channels", "0 channels"},
      {"f-24bit.wav", Riff({{"fmt ", Format(1, 2, 44100, 24)}, {"data", data}}), "16Bit音源ではありません",
       "failed_format_bits", "not 16-bit"},
      {"g-float.wav", Riff({{"fmt ", Format(3, 2, 44100, 32)}, {"data", data}}), "16Bit音源ではありません",
       "failed_format_bits", "not 16-bit"},
      {"h-48k.wav", Riff({{"fmt ", Format(1, 2, 48000, 16)}, {"data", data}}),
       "サンプリング周波数が44.1KHz音源ではありません", "failed_format_rate", "not 44.1 kHz"},
      {"i-extensible.wav", Riff({{"fmt ", Format(0xFFFE, 2, 44100, 16)}, {"data", data}}), "PCM音源ではありません",
       "failed_format_not_pcm", "not PCM"},
      {"j-no-data.wav", Riff({{"fmt ", pcm}, {"LIST", {1, 2}}}), "WAVファイルデータフォーマット不正",
       "failed_read_no_data", "no data chunk"},
      {"k-empty.wav", Riff({{"fmt ", pcm}, {"data", {}}}), "空ファイル", "failed_read_empty", "empty file"},
      {"l-cut.wav", Riff({{"fmt ", pcm}, {"data", data, 4000}}), "データサイズ異常", "failed_data_size",
       "bad data size"},
  };
  for (const auto& c : cases) {
    fs::create_directories(in);
    testing::WriteFileBytes(in / c.name, c.bytes);
  }
  const Result run = Batch({in.string(), out.string(), "--report", (dir / "r.json").string()});
  EXPECT_EQ(run.status, 1);
  const auto rows = ReadJson(dir / "r.json")["rows"];
  // A refused file still has a row; the loop below relies on the equal counts to pair rows with
  // cases by index.
  ASSERT_EQ(rows.size(), std::size(cases));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]["file"], cases[i].name);
    EXPECT_EQ(rows[i]["result"], cases[i].result) << cases[i].name;
    EXPECT_EQ(rows[i]["status"], cases[i].status) << cases[i].name;
    EXPECT_NE(Lines(run.out)[i + 1].find(cases[i].english), std::string::npos) << Lines(run.out)[i + 1];
  }
  // The Japanese table shows the texts themselves.
  const Result ja = Batch({in.string(), out.string(), "--lang", "ja", "--wide"});
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_NE(Lines(ja.out)[i + 1].find(cases[i].result), std::string::npos) << Lines(ja.out)[i + 1];
  }
  // is_empty throws for a path that does not exist, so the output folder itself has to be there.
  EXPECT_TRUE(fs::is_empty(out)) << "nothing to write";
}

// --report -: the JSON alone on standard output, the table on stderr (or
// nothing but the summary with --quiet).
TEST_F(BatchCli, ReportToStandardOutputAndTheTableToStderr) {
  WriteWav(in / "ok.wav", Tone(0, 3.5));
  // Written second, but expected as the first row, since rows follow the names.
  WriteWav(in / "also ok.wav", Tone(1, 3.5));
  const Result run = Batch({in.string(), out.string(), "--report", "-", "-n"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The whole of standard output is parsed, so a table line or message mixed into it would fail
  // here.
  const auto report = nlohmann::ordered_json::parse(run.out);
  ASSERT_EQ(report["rows"].size(), 2u);
  EXPECT_EQ(report["rows"][0]["file"], "also ok.wav");
  EXPECT_EQ(report["settings"]["dry_run"], true);
  EXPECT_EQ(Lines(run.err).size(), 4u) << run.err;  // header, two rows, summary
  EXPECT_NE(run.err.find("also ok.wav"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("2 files: 2 OK"), std::string::npos) << run.err;

  const Result quiet = Batch({in.string(), out.string(), "--report", "-", "-n", "-q"});
  EXPECT_EQ(nlohmann::ordered_json::parse(quiet.out)["rows"].size(), 2u);
  // An exact match: with -q the header and rows are gone from stderr and the summary is all that
  // is left.
  EXPECT_EQ(quiet.err, "2 files: 2 OK, 0 skipped, 0 failed; dry run, nothing written\n");
}

}  // namespace
}  // namespace tarvel::cli_test
