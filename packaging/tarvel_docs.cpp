// Writes the manual pages of tarvel-batch and tarvel (English, and
// Japanese under ja/) and tarvel-batch's bash and zsh completions, from
// the tables --help prints, so that none of them can say other than it.
// Run at build time: tarvel-docs OUTPUT_FOLDER

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_options.h"
#include "cli/cli_texts.h"
#include "cli/version.h"

namespace {
namespace fs = std::filesystem;
using tarvel::cli::HelpEntries;
using tarvel::cli::HelpEntry;
using tarvel::cli::Texts;

// What the manual pages say beyond --help.
struct ManTexts {
  const char* section;  // the .TH title's manual
  // Section headings. They go into the page without passing through Roff, as section does, so they
  // must hold no backslash or other roff markup.
  const char* name, *synopsis, *description, *options, *exitStatus, *environment, *files, *seeAlso;
  // Follows the program name and a dash on the one line of the NAME section, so it has to stay a
  // single line without a newline.
  const char* batchSummary;
  const char* batchMore;
  // The index is the exit status itself: BatchPage prints entry 0 under the tag 0, and so on up to
  // 2.
  const char* exitCodes[3];
  const char* memoryVariable;
  const char* languageVariables;
  const char* tempVariable;
  // The window fields are read by WindowPage alone, the demo fields below them by DemoPage alone.
  const char* windowSummary;
  const char* windowDescription;
  const char* windowSettings;
  const char* windowLock;
  const char* windowSound;
  const char* demoSummary;
  const char* demoDescription;
};

// Designated initializers must follow the order of the fields in ManTexts. A field left out would
// be a null pointer, which the page functions turn into a string without a check, so both tables
// have to fill every one.
const ManTexts kEnglish = {
    .section = "User Commands",
    .name = "NAME", .synopsis = "SYNOPSIS", .description = "DESCRIPTION", .options = "OPTIONS",
    .exitStatus = "EXIT STATUS", .environment = "ENVIRONMENT", .files = "FILES", .seeAlso = "SEE ALSO",
    .batchSummary = "bring a folder of WAV files to one loudness",
    .batchMore = "Subfolders are included, in the order the window lists them. Outputs that exist are skipped, "
                 "so a run that was stopped can be started again and converts only what is missing. Each output "
                 "is written under a hidden name beside its final path and renamed into place when complete. "
                 "The table, the summary and the messages are in English, or in Japanese when the locale says so.",
    .exitCodes = {"every row is OK or skipped, and every folder could be read",
                  "a row failed or was not converted, a path could not be read, the run was stopped, or the "
                  "report could not be written",
                  "a usage error or a rejected setting, found before anything was converted"},
    .memoryVariable = "the memory budget, as --memory-limit takes it (the option wins). Without either: half the "
                      "physical memory, or under a lower control-group limit (a container, a batch job) that limit "
                      "less a quarter of it, at least 128 MiB.",
    .languageVariables = "the language, when --lang is not given: Japanese when the first of them that is set "
                         "begins with ja.",
    .tempVariable = "the folder for temporary files, unless --temp-dir is given.",
    .windowSummary = "bring a folder of WAV files to one loudness, in a window",
    .windowDescription = "The window lists every WAV file below an input folder and converts them one after "
                         "another into an output folder, with the rules, results and output bytes of "
                         "tarvel-batch. A small player plays the inputs and the outputs, and two graphs show "
                         "the last file before and after. Its texts are Japanese. Only one window runs at a time "
                         "for each user.",
    .windowSettings = "the settings, saved when the window closes.",
    .windowLock = "the lock that keeps a second window from starting.",
    .windowSound = "SDL's sound driver; dummy plays silently, disk writes the sound to a file.",
    .demoSummary = "write a small folder of WAV files to try TarVel on",
    .demoDescription = "Writes five short, music-like WAV files (16-bit, 44.1 kHz; quiet and loud, stereo and "
                       "mono, one with clipped peaks) into FOLDER, demo/input when none is given, in subfolders "
                       "like an album collection: the same bytes on every run.",
};

// Passes through the same page functions as the English table. Roff looks at single bytes, which
// suits UTF-8: the bytes of a Japanese character are all above the ASCII range and cannot be
// mistaken for a dash, dot or backslash.
const ManTexts kJapanese = {
    .section = "ユーザーコマンド",
    .name = "名前", .synopsis = "書式", .description = "説明", .options = "オプション",
    .exitStatus = "終了ステータス", .environment = "環境変数", .files = "ファイル", .seeAlso = "関連項目",
    .batchSummary = "フォルダの WAV ファイルを一つの音圧にそろえる",
    .batchMore = "サブフォルダも含め、ウィンドウと同じ順に変換します。既存の出力ファイルはスキップするので、"
                 "中断した実行をもう一度始めれば残りだけを変換します。出力は最終的なパスの隣に隠し名で書き、"
                 "完成してから名前を変えます。表・集計・メッセージは英語、ロケールが日本語なら日本語です。",
    .exitCodes = {"すべての行が OK かスキップで、すべてのフォルダを読めた",
                  "失敗した行か未変換の行がある、読めないパスがある、実行が中断された、またはレポートを書けなかった",
                  "使い方の誤りか受け付けない設定（何も変換する前に見つかったもの）"},
    .memoryVariable = "メモリの上限。--memory-limit と同じ書き方で、オプションが優先します。どちらもなければ"
                      "物理メモリの半分。それより低い cgroup の上限（コンテナ、バッチジョブ）の下では、上限から"
                      "その 4 分の 1（最低 128 MiB）を引いた値。",
    .languageVariables = "--lang がないときの言語。設定されている最初のものが ja で始まれば日本語。",
    .tempVariable = "一時ファイルのフォルダ（--temp-dir がないとき）。",
    .windowSummary = "フォルダの WAV ファイルを一つの音圧にそろえる（ウィンドウ版）",
    .windowDescription = "入力フォルダ以下のすべての WAV ファイルを一覧にし、一つずつ出力フォルダへ変換します。"
                         "規則・結果・出力の内容は tarvel-batch と同じです。小さなプレーヤーで入力と出力を再生でき、"
                         "二つのグラフが最後に変換したファイルの変換前と変換後を示します。"
                         "ウィンドウは利用者ごとに一つだけ起動します。",
    .windowSettings = "設定。ウィンドウを閉じるときに保存します。",
    .windowLock = "二つ目のウィンドウの起動を防ぐロック。",
    .windowSound = "SDL の音声ドライバ。dummy は無音で再生し、disk は音をファイルに書きます。",
    .demoSummary = "TarVel を試すための小さな WAV ファイルのフォルダを書く",
    .demoDescription = "音楽のような短い WAV ファイル 5 つ（16ビット、44.1kHz。小さい音と大きい音、ステレオと"
                       "モノラル、ピークがクリップしたもの）を、アルバムのようなサブフォルダに分けて FOLDER "
                       "（省略時は demo/input）に書きます。何度実行しても同じ内容です。",
};

// Text as roff shows it: backslashes and minus signs kept, and no line
// taken for a request.
std::string Roff(std::string_view text) {
  std::string out;
  // Starts out true because callers mostly put the result at the start of a line. In the middle of
  // a line the added mark has no width and does no harm.
  bool lineStart = true;
  for (const char c : text) {
    // A dot or an apostrophe in the first column starts a roff request, and the line would vanish
    // from the page. The zero-width \& moves it off the first column: ".wav" becomes "\&.wav".
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      // A bare dash may be shown as a typographic hyphen, and an option copied from the page would
      // then not work in a shell.
      out += "\\-";
    } else {
      out += c;
    }
    lineStart = c == '\n';
  }
  return out;
}

// One spelling of an option: "--jobs N" is the name --jobs taking N.
struct Spelling {
  std::string name;
  std::string value;  // empty for a flag
};

// Splits the column --help shows into its spellings. "-j N, --jobs N" gives {-j, N} and {--jobs,
// N}: the comma is found at 4, the space inside "-j N" at 2, and 6 characters are dropped before
// the next round.
std::vector<Spelling> Spellings(std::string_view shown) {
  std::vector<Spelling> spellings;
  while (!shown.empty()) {
    const std::size_t comma = shown.find(", ");
    // Without a further comma the count is npos, and substr then takes all that is left.
    const std::string_view one = shown.substr(0, comma);
    const std::size_t space = one.find(' ');
    spellings.push_back({std::string(one.substr(0, space)),
                         space == std::string_view::npos ? "" : std::string(one.substr(space + 1))});
    // Has to come before the removal, because npos + 2 would wrap round to 1.
    if (comma == std::string_view::npos) break;
    shown.remove_prefix(comma + 2);
  }
  return spellings;
}

// Builds the title line: name in capitals, section 1, an empty date, the version and the manual's
// name. With the date left empty, the page does not change with the day it is built.
std::string Header(std::string_view program, const ManTexts& man) {
  std::string title(program);
  // toupper is defined only for values an unsigned char can hold, hence the cast on the way in.
  for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Left-aligned: Japanese has no spaces to stretch for a straight right edge.
  return ".TH " + Roff(title) + " 1 \"\" \"TarVel " + tarvel::cli::kVersion + "\" \"" + man.section + "\"\n.ad l\n";
}

// .TP takes the next line as the tag and what follows as the indented text, so the line order
// matters. The text begins a line of its own, which is the case Roff guards.
std::string Tagged(std::string_view tag, std::string_view text) {
  return ".TP\n.B " + Roff(tag) + "\n" + Roff(text) + "\n";
}

// Shared by the batch and window pages. It ends inside the section, so a caller can append further
// Tagged entries to it, as WindowPage does.
std::string EnvironmentSection(const ManTexts& man) {
  return ".SH " + std::string(man.environment) + "\n" + Tagged("TARVEL_MEMORY_LIMIT", man.memoryVariable) +
         Tagged("TMPDIR", man.tempVariable) + Tagged("LC_ALL, LC_MESSAGES, LANG", man.languageVariables);
}

std::string BatchPage(const Texts& texts, const ManTexts& man) {
  const std::string_view usage = texts.usage;
  // 13 is the length of "tarvel-batch " with its space, so only the arguments remain and the name
  // can be set in bold by itself. The usage text of both languages must therefore contain the name
  // followed by a space.
  const std::string_view synopsis = usage.substr(usage.find("tarvel-batch ") + 13);
  std::string page = Header("tarvel-batch", man);
  page += ".SH " + std::string(man.name) + "\ntarvel\\-batch \\- " + Roff(man.batchSummary) + "\n";
  // The name and its arguments sit on two source lines because .B reaches to the end of its line;
  // roff joins them again in the output.
  page += ".SH " + std::string(man.synopsis) + "\n.B tarvel\\-batch\n" + Roff(synopsis) + "\n";
  page += ".SH " + std::string(man.description) + "\n" + Roff(texts.about) + "\n.PP\n" + Roff(man.batchMore) + "\n";
  page += ".SH " + std::string(man.options) + "\n";
  for (const HelpEntry& entry : HelpEntries()) {
    std::string names;
    for (const Spelling& spelling : Spellings(entry.shown)) {
      if (!names.empty()) names += ", ";
      // The font switches are added around the result of Roff, which would otherwise escape their
      // backslashes. {--jobs, N} becomes "\fB\-\-jobs\fR \fIN\fR", a bold name and an italic
      // value.
      names += "\\fB" + Roff(spelling.name) + "\\fR";
      if (!spelling.value.empty()) names += " \\fI" + Roff(spelling.value) + "\\fR";
    }
    // entry.id indexes the options of the chosen language, so the two languages' tables must keep
    // the same order of options.
    const tarvel::cli::OptionText& option = texts.options[entry.id];
    page += ".TP\n" + names + "\n" + Roff(option.meaning) + "\n.br\n" + Roff(texts.defaultLabel) + ": " +
            Roff(option.defaultValue) + "; " + Roff(texts.exampleLabel) + ": \\fB" + Roff(entry.example) + "\\fR\n";
  }
  page += ".SH " + std::string(man.exitStatus) + "\n";
  for (int code = 0; code < 3; ++code) page += Tagged(std::to_string(code), man.exitCodes[code]);
  page += EnvironmentSection(man);
  // .BR alternates bold and roman and joins its arguments without a space, so this shows as
  // tarvel(1).
  page += ".SH " + std::string(man.seeAlso) + "\n.BR tarvel (1)\n";
  return page;
}

std::string WindowPage(const Texts& texts, const ManTexts& man) {
  std::string page = Header("tarvel", man);
  page += ".SH " + std::string(man.name) + "\ntarvel \\- " + Roff(man.windowSummary) + "\n";
  page += ".SH " + std::string(man.synopsis) + "\n.B tarvel\n";
  page += ".SH " + std::string(man.description) + "\n" + Roff(man.windowDescription) + "\n.PP\n" +
          Roff(texts.about) + "\n";
  page += ".SH " + std::string(man.files) + "\n" + Tagged("~/.config/TARVEL/tarvel.conf", man.windowSettings) +
          Tagged("$XDG_RUNTIME_DIR/TARVEL.lock", man.windowLock);
  // Must follow EnvironmentSection directly, so that the sound driver falls under the same
  // heading.
  page += EnvironmentSection(man) + Tagged("SDL_AUDIODRIVER", man.windowSound);
  page += ".SH " + std::string(man.seeAlso) + "\n.BR tarvel\\-batch (1)\n";
  return page;
}

// Needs no Texts: tarvel-make-demo is not part of the --help tables, so its synopsis is written
// out here with the markup already in it.
std::string DemoPage(const ManTexts& man) {
  std::string page = Header("tarvel-make-demo", man);
  page += ".SH " + std::string(man.name) + "\ntarvel\\-make\\-demo \\- " + Roff(man.demoSummary) + "\n";
  page += ".SH " + std::string(man.synopsis) + "\n.B tarvel\\-make\\-demo\n[\\fIFOLDER\\fR]\n";
  page += ".SH " + std::string(man.description) + "\n" + Roff(man.demoDescription) + "\n";
  page += ".SH " + std::string(man.seeAlso) + "\n.BR tarvel\\-batch (1),\n.BR tarvel (1)\n";
  return page;
}

// What follows an option on the command line: a file, a folder, a
// language or a value the shell cannot guess.
enum class ValueKind { None, File, Folder, Language, Other };

// Goes by the placeholder in the help table, compared exactly. Rename FILE, DIR or LANG there and
// the option drops to Other, for which the shells suggest nothing.
ValueKind KindOf(const Spelling& spelling) {
  if (spelling.value.empty()) return ValueKind::None;
  if (spelling.value == "FILE") return ValueKind::File;
  if (spelling.value == "DIR") return ValueKind::Folder;
  if (spelling.value == "LANG") return ValueKind::Language;
  return ValueKind::Other;
}

// Separated by a space because both uses need it that way: the word list of bash's compgen and the
// (en ja) action of zsh.
const char* const kLanguages = "en ja";

std::string BashCompletion() {
  std::string names, file, folder, language, other;
  // Joins names with "|", so that a list can stand as a pattern in a bash case, such as -j|--jobs.
  const auto add = [](std::string& list, const std::string& name) { list += (list.empty() ? "" : "|") + name; };
  for (const HelpEntry& entry : HelpEntries()) {
    for (const Spelling& spelling : Spellings(entry.shown)) {
      names += (names.empty() ? "" : " ") + spelling.name;
      switch (KindOf(spelling)) {
        case ValueKind::File: add(file, spelling.name); break;
        case ValueKind::Folder: add(folder, spelling.name); break;
        case ValueKind::Language: add(language, spelling.name); break;
        case ValueKind::Other: add(other, spelling.name); break;
        case ValueKind::None: break;
      }
    }
  }
  // The options whose next word is a value and not a folder. Each of the four lists needs at least
  // one name, since an empty one would leave a gap in this pattern and an empty branch in the
  // script, which bash does not parse.
  const std::string valued = file + "|" + folder + "|" + language + "|" + other;
  // The script first looks at the previous word to complete an option's value, then at a dash for
  // option names, and otherwise counts the folders already typed. With "--jobs 4 in" the loop
  // meets --jobs, skips 4 and counts one folder, so another is offered. The valued names must come
  // before the -* branch, which would match them without skipping the value. _init_completion
  // comes from the bash-completion package.
  return "# bash completion for tarvel-batch\n"
         "_tarvel_batch() {\n"
         "  local cur prev words cword split\n"
         "  _init_completion -s || return\n"
         "  case $prev in\n"
         "    " + file + ") _filedir; return ;;\n"
         "    " + folder + ") _filedir -d; return ;;\n"
         "    " + language + ") COMPREPLY=($(compgen -W '" + kLanguages + "' -- \"$cur\")); return ;;\n"
         "    " + other + ") return ;;\n"
         "  esac\n"
         "  $split && return\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W '" + names + "' -- \"$cur\"))\n"
         "    return\n"
         "  fi\n"
         "  # INPUT_DIR and OUTPUT_DIR: folders, until both are there\n"
         "  local i folders=0\n"
         "  for ((i = 1; i < cword; i++)); do\n"
         "    case ${words[i]} in\n"
         "      " + valued + ") ((i++)) ;;\n"
         "      -*) ;;\n"
         "      *) ((folders++)) ;;\n"
         "    esac\n"
         "  done\n"
         "  ((folders < 2)) && _filedir -d\n"
         "}\n"
         "complete -F _tarvel_batch tarvel-batch\n";
}

// zsh's _arguments takes the description inside [...] and the value's
// name after ':'.
std::string ZshQuoted(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // These characters delimit the parts of an _arguments spec, so inside a description they need
    // a backslash: "a:b" becomes "a\:b".
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    if (c == '\'') {
      // The spec stands in single quotes, where a backslash escapes nothing. An apostrophe
      // therefore closes the quotes, adds an escaped one and opens them again.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out;
}

std::string ZshCompletion(const Texts& texts) {
  // -s lets single-letter options be stacked behind one dash; -S stops offering options after a
  // bare "--".
  std::string page = "#compdef tarvel-batch\n# zsh completion for tarvel-batch\n_arguments -s -S \\\n";
  for (const HelpEntry& entry : HelpEntries()) {
    const std::vector<Spelling> spellings = Spellings(entry.shown);
    std::string exclusive;
    // Lists every spelling of the option. Put in parentheses before each spec, it keeps zsh from
    // offering --jobs once -j has been typed.
    for (const Spelling& spelling : spellings) exclusive += (exclusive.empty() ? "" : " ") + spelling.name;
    std::string_view meaning = texts.options[entry.id].meaning;
    // Keeps the description to the part before the first semicolon; without one, find returns npos
    // and the whole text stays.
    meaning = meaning.substr(0, meaning.find(';'));
    for (const Spelling& spelling : spellings) {
      std::string spec = "'";
      if (spellings.size() > 1) spec += "(" + exclusive + ")";
      const bool longName = spelling.name.starts_with("--");
      spec += spelling.name;
      // "=" lets the value follow an equals sign or come as the next word; "+" lets it follow the
      // letter directly or come as the next word. A flag gets neither.
      if (!spelling.value.empty()) spec += longName ? "=" : "+";
      spec += "[" + ZshQuoted(meaning) + "]";
      switch (KindOf(spelling)) {
        case ValueKind::File: spec += ":" + spelling.value + ":_files"; break;
        case ValueKind::Folder: spec += ":" + spelling.value + ":_files -/"; break;
        case ValueKind::Language: spec += ":" + spelling.value + ":(" + kLanguages + ")"; break;
        // The action is a single space: zsh expects a value and shows its name, but has nothing to
        // suggest.
        case ValueKind::Other: spec += ":" + spelling.value + ": "; break;
        case ValueKind::None: break;
      }
      // Closes the quote opened at the start of spec and continues the command on the next line.
      page += "  " + spec + "' \\\n";
    }
  }
  // Ends the chain of continued lines, so it must come last: its second line has no backslash.
  page += "  '1:INPUT_DIR:_files -/' \\\n  '2:OUTPUT_DIR:_files -/'\n";
  return page;
}

bool Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out << text;
  // Closed before the check, because buffered text may reach the disk only here and a full disk
  // would show up only now.
  out.close();
  if (!out) std::cerr << "tarvel-docs: cannot write " << file << '\n';
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: tarvel-docs OUTPUT_FOLDER\n";
    return 2;
  }
  const fs::path out = argv[1];
  const Texts& english = tarvel::cli::kEnglishTexts;
  const Texts& japanese = tarvel::cli::kJapaneseTexts;
  // The chain stops at the first file that cannot be written, and the later ones are then not
  // attempted.
  const bool written = Write(out / "man/man1/tarvel-batch.1", BatchPage(english, kEnglish)) &&
                       Write(out / "man/man1/tarvel.1", WindowPage(english, kEnglish)) &&
                       Write(out / "man/ja/man1/tarvel-batch.1", BatchPage(japanese, kJapanese)) &&
                       Write(out / "man/ja/man1/tarvel.1", WindowPage(japanese, kJapanese)) &&
                       Write(out / "man/man1/tarvel-make-demo.1", DemoPage(kEnglish)) &&
                       Write(out / "man/ja/man1/tarvel-make-demo.1", DemoPage(kJapanese)) &&
                       Write(out / "completions/tarvel-batch", BashCompletion()) &&
                       Write(out / "completions/_tarvel-batch", ZshCompletion(english));
  // A status other than 0 lets the build step fail when a page or completion is missing.
  return written ? 0 : 1;
}
