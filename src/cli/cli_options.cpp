// The only file that includes CLI11 (it is slow to compile).
#include "cli/cli_options.h"

#include <fmt/format.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <ostream>
#include <string_view>

#include "jobs/machine_limits.h"

#include "cli/terminal_text.h"
#include "cli/version.h"
#include "filelist/folder_scan.h"
#include "wav/memory_limit.h"

namespace tarvel::cli {
namespace {

// The order here is the order of the help text, and each id picks the matching entry in the
// language's texts. A new option needs an entry here, a higher kOptionCount and a line in
// AddOptions; with too few entries the array still compiles and ends in an empty one.
constexpr std::array<HelpEntry, kOptionCount> kHelpEntries = {{
    {kOptTarget, "--target DB", "--target 86"},
    {kOptLimit, "--limit PERCENT", "--limiter --limit 0.5"},
    {kOptLimiter, "--limiter", "--limiter"},
    {kOptNoTone, "--no-tone", "--no-tone"},
    {kOptNoRepair, "--no-repair", "--no-repair"},
    {kOptOverwrite, "--overwrite", "--overwrite"},
    {kOptYes, "--yes", "--overwrite --yes"},
    {kOptJobs, "--jobs N, -j N", "-j 4"},
    {kOptReport, "--report FILE", "--report rows.json"},
    {kOptTempDir, "--temp-dir DIR", "--temp-dir /scratch"},
    {kOptMemoryLimit, "--memory-limit SIZE", "--memory-limit 8G"},
    {kOptDryRun, "--dry-run, -n", "-n"},
    {kOptLoudness, "--loudness", "--loudness"},
    {kOptKeepChunks, "--keep-chunks", "--keep-chunks"},
    {kOptFilesFrom, "--files-from FILE", "--files-from new.txt"},
    {kOptShard, "--shard K/N", "--shard 2/8"},
    {kOptWide, "--wide", "--wide"},
    {kOptLang, "--lang LANG", "--lang ja"},
    {kOptQuiet, "--quiet, -q", "-q"},
    {kOptHelp, "--help, -h", "--help"},
    {kOptVersion, "--version", "--version"},
}};

// --help, --version and --lang before anything else, so that help and
// messages come in the language asked for even when the rest is wrong.
struct EarlyFlags {
  bool help = false;
  bool version = false;
  std::optional<std::string> lang;
};

// Reads the raw arguments without CLI11 and reports no errors. The last --lang wins, and one
// without a value after it is left for the real parse to reject. After "--" nothing counts as an
// option.
EarlyFlags ScanEarlyFlags(int argc, char** argv) {
  EarlyFlags flags;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") flags.help = true;
    if (arg == "--version") flags.version = true;
    if (arg == "--lang" && i + 1 < argc) flags.lang = argv[i + 1];
    // 7 is the length of "--lang=", so "--lang=ja" gives "ja".
    if (arg.starts_with("--lang=")) flags.lang = std::string(arg.substr(7));
  }
  return flags;
}

std::optional<int> WholeNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The number must fill the whole text: "4" gives 4, while "4x", " 4", "+4", an empty text and a
  // number too large for int give nothing. "-3" does pass as -3, so callers check the range.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<Shard> ParseShard(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  const auto index = WholeNumber(text.substr(0, slash)), count = WholeNumber(text.substr(slash + 1));
  // "2/8" gives shard 2 of 8. "0/8" and "9/8" are out of range, and "2/8/1" fails because "8/1" is
  // not a whole number. A count below 1 needs no test of its own, as no index could fit it.
  if (!index || !count || *index < 1 || *index > *count) return std::nullopt;
  return Shard{*index, *count};
}

std::string LowerExtension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  // The unsigned char parameter matters: std::tolower is undefined for the negative values that
  // bytes above 127 have where char is signed.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// The values CLI11 takes as text, checked here with messages of our own.
struct RawValues {
  std::string jobs, memoryLimit, shard, lang, report, filesFrom;
  // Paths as UTF-8: a path made from a narrow string on Windows would take
  // it in the ANSI code page.
  std::string input, output, tempDir;
};

// CLI11 keeps references to `o` and `raw` and writes through them during parse, so both must live
// until then. Help and version are not registered, as the early scan has dealt with them.
void AddOptions(CLI::App& app, CliOptions& o, RawValues& raw) {
  app.add_option("INPUT_DIR", raw.input)->required();
  app.add_option("OUTPUT_DIR", raw.output)->required();
  app.add_option("--target", o.target);
  app.add_option("--limit", o.limit);
  app.add_flag("--limiter", o.limiter);
  // A plainly bound flag would store true when given; these two have to store false, hence the
  // callbacks.
  app.add_flag("--no-tone", [&o](std::int64_t) { o.tone = false; });
  app.add_flag("--no-repair", [&o](std::int64_t) { o.repair = false; });
  app.add_flag("--overwrite", o.overwrite);
  app.add_flag("--yes", o.yes);
  app.add_option("--jobs,-j", raw.jobs);
  app.add_option("--report", raw.report);
  app.add_option("--temp-dir", raw.tempDir);
  app.add_option("--memory-limit", raw.memoryLimit);
  app.add_flag("--dry-run,-n", o.dryRun);
  app.add_flag("--loudness", o.loudness);
  app.add_flag("--keep-chunks", o.keepChunks);
  app.add_option("--files-from", raw.filesFrom);
  app.add_option("--shard", raw.shard);
  app.add_flag("--wide", o.wide);
  app.add_option("--lang", raw.lang);
  app.add_flag("--quiet,-q", o.quiet);
}

// Checks and converts what CLI11 took as text.
std::optional<int> TakeRawValues(const CLI::App& app, const RawValues& raw, CliOptions& o, const Texts& texts,
                                 std::ostream& err) {
  // Prints one message and returns the usage status, so the first bad value ends the checking.
  const auto refuse = [&](const char* format, auto&&... args) {
    err << fmt::format(fmt::runtime(format), args...) << '\n';
    return kExitUsage;
  };
  o.input = PathFromUtf8(raw.input);
  o.output = PathFromUtf8(raw.output);
  o.tempDir = PathFromUtf8(raw.tempDir);
  // The early scan passed over an unknown language and kept the locale's, which is the language
  // this message appears in.
  if (app.count("--lang") > 0 && !LanguageNamed(raw.lang)) return refuse(texts.badLang, TerminalText(raw.lang));
  // The count tells an option given with an empty value, which is refused, from one not given,
  // which keeps its default. The range is 1 to 64, so "64" passes and "65" does not.
  if (app.count("--jobs") > 0) {
    const auto jobs = WholeNumber(raw.jobs);
    if (!jobs || *jobs < 1 || *jobs > 64) return refuse(texts.badJobs, TerminalText(raw.jobs));
    o.jobs = *jobs;
  }
  if (app.count("--memory-limit") > 0) {
    o.memoryLimit = ParseMemoryLimit(raw.memoryLimit);
    if (!o.memoryLimit) return refuse(texts.badMemoryLimit, "--memory-limit", TerminalText(raw.memoryLimit));
  }
  if (app.count("--shard") > 0) {
    const auto shard = ParseShard(raw.shard);
    if (!shard) return refuse(texts.badShard, TerminalText(raw.shard));
    o.shard = *shard;
  }
  if (app.count("--report") > 0) {
    // For "-" the path is still set and so not empty, which is how ConvertList knows that a report
    // is wanted. It has no extension, so the name check below leaves it out.
    o.reportToStdout = raw.report == "-";
    o.report = PathFromUtf8(raw.report);
    const std::string ext = LowerExtension(o.report);
    o.reportCsv = ext == ".csv";
    if (!o.reportToStdout && ext != ".json" && ext != ".csv") return refuse(texts.reportName);
  }
  if (app.count("--files-from") > 0) o.filesFrom = raw.filesFrom;
  return std::nullopt;
}

}  // namespace

std::span<const HelpEntry> HelpEntries() { return kHelpEntries; }

// Gives each option three lines: its form, its meaning, then default and example. For --jobs the
// last line ends with "-j 4".
std::string HelpText(const Texts& texts) {
  std::string text = std::string(texts.usage) + "\n\n" + texts.about + "\n\n" + texts.optionsHeading + "\n";
  for (const HelpEntry& entry : kHelpEntries) {
    const OptionText& option = texts.options[entry.id];
    text += fmt::format("  {}\n      {}\n      {}: {}; {}: {}\n", entry.shown, option.meaning, texts.defaultLabel,
                        option.defaultValue, texts.exampleLabel, entry.example);
  }
  return text;
}

// Returns nothing when the run should go on, else the exit status. The language is settled first,
// since every message below depends on it, and help and version are answered before the parse, so
// they work without the two folders.
std::optional<int> ParseCliOptions(int argc, char** argv, CliOptions& options, std::ostream& out,
                                   std::ostream& err) {
  const EarlyFlags early = ScanEarlyFlags(argc, argv);
  options.language = LocaleLanguage();
  if (early.lang) options.language = LanguageNamed(*early.lang).value_or(options.language);
  const Texts& texts = TextsFor(options.language);
  if (early.help) {
    out << HelpText(texts);
    return kExitOk;
  }
  if (early.version) {
    out << fmt::format(fmt::runtime(texts.version), kVersion) << '\n';
    return kExitOk;
  }

  CLI::App app{"", "tarvel-batch"};
  // Called without a name, this removes CLI11's built-in help flag, which would print its own
  // text.
  app.set_help_flag();
  // Arguments CLI11 does not know are collected instead of thrown, so that the check after the
  // parse can name the first one in the user's language.
  app.allow_extras();
  // Set before the parse as the default; TakeRawValues replaces it only when --jobs was given.
  options.jobs = UsableCores();
  RawValues raw;
  AddOptions(app, options, raw);
  try {
    app.parse(argc, argv);
  } catch (const CLI::RequiredError&) {
    err << texts.missingFolders << '\n';
    return kExitUsage;
  } catch (const CLI::ParseError& e) {
    err << fmt::format(fmt::runtime(texts.usageError), TerminalText(e.what())) << '\n';
    return kExitUsage;
  }
  if (!app.remaining().empty()) {
    err << fmt::format(fmt::runtime(texts.unexpectedArgument), TerminalText(app.remaining().front())) << '\n';
    return kExitUsage;
  }
  return TakeRawValues(app, raw, options, texts, err);
}

}  // namespace tarvel::cli
