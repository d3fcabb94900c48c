// The manual pages say what --help says, without a warning from groff, and
// tarvel-batch's bash completion offers what each place on its command line
// takes.
#include <algorithm>

#include "cli/cli_harness.h"
#include "cli/cli_texts.h"

namespace tarvel::cli_test {
namespace {

const fs::path kDocs = TARVEL_DOCS_DIR;

bool Have(const char* program) { return fs::exists(program); }

Launch WithEnvironment(std::vector<std::string> env) {
  Launch launch;
  launch.env = std::move(env);
  return launch;
}

// The option lines of --help: "  --jobs N, -j N", then its meaning, then
// its default and example.
std::vector<std::string> HelpOptionLines(const std::string& help) {
  // Takes three lines per option and strips their indent, so that finding them does not depend on
  // how the man page indents. The bound i + 2 keeps each group inside the output.
  std::vector<std::string> lines;
  const std::vector<std::string> all = Lines(help);
  for (std::size_t i = 0; i + 2 < all.size(); ++i) {
    if (!all[i].starts_with("  -")) continue;
    for (std::size_t k = i; k <= i + 2; ++k) {
      std::string line = all[k];
      line.erase(0, line.find_first_not_of(' '));
      lines.push_back(line);
    }
  }
  return lines;
}

TEST(ManualPages, SayWhatHelpSaysWithoutWarnings) {
  if (!Have("/usr/bin/man")) GTEST_SKIP() << "man is not installed";
  testing::TempDir dir;
  // Each literal becomes a std::string here, so lang == "ja" compares text and not pointers.
  for (const std::string lang : {"en", "ja"}) {
    const fs::path page = kDocs / "man" / (lang == "ja" ? "ja/man1" : "man1") / "tarvel-batch.1";
    // Wide enough that no line is broken, so each line of --help is found whole.
    const Result man = RunProgram("/usr/bin/man", {"--warnings", "-l", page.string()}, dir.path(), {},
                                  WithEnvironment({"MANWIDTH=1000", "MANPAGER=cat"}));
    EXPECT_EQ(man.status, 0) << lang;
    // A groff warning goes to stderr and need not change man's exit status, so stderr has to be
    // empty as well.
    EXPECT_EQ(man.err, "") << lang;
    const Result help = RunProgram(TARVEL_BATCH_BINARY, {"--help", "--lang", lang}, dir.path());
    const std::vector<std::string> options = HelpOptionLines(help.out);
    // Without this count an empty list would let the loop below pass without comparing anything.
    EXPECT_EQ(options.size(), 3u * cli::kOptionCount) << lang;
    for (const std::string& line : options) EXPECT_NE(man.out.find(line), std::string::npos) << lang << ": " << line;
  }
  // These pages are only checked for formatting; no line is searched in them, so their width does
  // not matter.
  for (const std::string page : {"man1/tarvel.1", "man1/tarvel-make-demo.1", "ja/man1/tarvel.1",
                                 "ja/man1/tarvel-make-demo.1"}) {
    const Result man = RunProgram("/usr/bin/man", {"--warnings", "-l", (kDocs / "man" / page).string()}, dir.path(),
                                  {}, WithEnvironment({"MANPAGER=cat"}));
    EXPECT_EQ(man.status, 0) << page;
    EXPECT_EQ(man.err, "") << page;
  }
}

TEST(ShellCompletion, BashOffersWhatEachPlaceTakes) {
  const fs::path library = "/usr/share/bash-completion/bash_completion";
  if (!fs::exists(library)) GTEST_SKIP() << "bash-completion is not installed";
  testing::TempDir dir;
  // Two folders and one file tell a place that takes folders only from --report, which offers the
  // file too.
  fs::create_directories(dir / "work/album");
  fs::create_directories(dir / "work/levelled");
  testing::WriteFileBytes(dir / "work/rows.json", {});
  const struct {
    std::string line;  // the cursor at its end
    // In sorted order, because the answer is sorted before the comparison.
    std::vector<std::string> offered;
  } cases[] = {
      {"tarvel-batch --la", {"--lang"}},
      {"tarvel-batch --lang ", {"en", "ja"}},
      {"tarvel-batch --lang=j", {"ja"}},
      {"tarvel-batch --no-", {"--no-repair", "--no-tone"}},
      {"tarvel-batch ", {"album", "levelled"}},                 // INPUT_DIR: folders only
      {"tarvel-batch album -j 2 --lang en ", {"album", "levelled"}},  // OUTPUT_DIR
      {"tarvel-batch album levelled ", {}},                      // both given
      {"tarvel-batch --report ", {"album", "levelled", "rows.json"}},
      {"tarvel-batch --temp-dir ", {"album", "levelled"}},
      {"tarvel-batch --jobs ", {}},
  };
  for (const auto& c : cases) {
    // COMP_WORDS as bash splits the line, with an empty last word after a space.
    std::string words = "COMP_WORDS=(" + c.line + (c.line.ends_with(' ') ? "''" : "") + ")";
    // Calls the completion function directly, with the variables bash would set on a Tab key. For
    // "tarvel-batch --lang " the words are tarvel-batch, --lang and an empty one, so COMP_CWORD is
    // 2, the word being completed. The cd makes the offered names relative to the work folder.
    const std::string script = "source " + library.string() + " && source " +
                               (kDocs / "completions/tarvel-batch").string() + " && cd '" + (dir / "work").string() + "' && " + words +
                               " && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && COMP_LINE='" + c.line +
                               "' && COMP_POINT=${#COMP_LINE} && _tarvel_batch; printf '%s\\n' \"${COMPREPLY[@]}\"";
    const Result run = RunProgram("/bin/bash", {"-c", script}, dir.path());
    EXPECT_EQ(run.status, 0) << c.line << run.err;
    std::vector<std::string> offered;
    for (std::string line : Lines(run.out)) {
      // A folder may be offered with a slash at its end; once it is removed, both forms compare
      // equal.
      if (line.ends_with('/')) line.pop_back();
      // With an empty COMPREPLY, printf still prints one empty line, which must not count as an
      // offer.
      if (!line.empty()) offered.push_back(line);
    }
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, c.offered) << c.line << run.out << run.err;
  }
}

TEST(ShellCompletion, ZshReadsItsCompletion) {
  if (!Have("/usr/bin/zsh")) GTEST_SKIP() << "zsh is not installed";
  testing::TempDir dir;
  // -n parses the script without running it, so this finds syntax errors only.
  const Result run = RunProgram("/usr/bin/zsh", {"-n", (kDocs / "completions/_tarvel-batch").string()}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  // rfind with position 0 can match only at the start of the text. The completion system of zsh
  // reads this first line to learn which command the file serves, while to the parse above it is
  // just a comment.
  EXPECT_EQ(ReadText(kDocs / "completions/_tarvel-batch").rfind("#compdef tarvel-batch\n", 0), 0u);
}

}  // namespace
}  // namespace tarvel::cli_test
