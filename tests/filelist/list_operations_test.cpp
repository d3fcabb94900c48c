/*
 * Tests sorting, shuffling and deleting the rows of a file list, on lists built in memory with no
 * files on disk. ListOf makes the rows and Column reads them back through CellText, with Named
 * supplying the words for results, so the comparisons see the shown text and not the raw cells. A
 * SortState goes from one SortByColumn call to the next and carries the direction, so the order of
 * the calls in a test decides what each one does.
 */
#include "filelist/list_operations.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvel {
namespace {

// The names f0.wav, f1.wav and so on record each row's first position, so a test can tell equal
// rows apart after a sort. With kColName as the column, the texts replace them.
FileList ListOf(int column, const std::vector<std::string>& texts) {
  FileList list;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    FileRow row;
    row.cells[kColName] = "f" + std::to_string(i) + ".wav";
    row.cells[column] = texts[i];
    list.rows.push_back(row);
  }
  return list;
}

// A face that names the outcomes Ok and Aborted only.
const char* Named(Outcome outcome) { return outcome == Outcome::Ok ? "OK" : "aborted"; }

std::vector<std::string> Column(const FileList& list, int column) {
  std::vector<std::string> out;
  for (const FileRow& row : list.rows) out.push_back(CellText(row, column, &Named));
  return out;
}

TEST(CompareUtf16, OrdersByCodeUnitsNotBytes) {
  struct Case {
    std::string a, b;
    int sign;
  } cases[] = {
      {"", "a", -1},
      {"a", "a", 0},
      {"B", "a", -1},             // case-sensitive: upper case first
      {"10.0", "9.5", -1},        // numbers compare as text
      {"\xEF\xBD\xB1", "\xF0\x9F\x8E\xB5", 1},  // U+FF71 after U+1F3B5 (surrogates D83C...)
      {"\xE3\x81\x82", "\xEF\xBD\xB1", -1},     // U+3042 before U+FF71
      {"a\xFF", "a\xEF\xBD\xB1", -1},            // invalid byte -> lone surrogate DCFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareUtf16(c.a, c.b), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(CompareUtf16(c.b, c.a), -c.sign) << c.b << " vs " << c.a;
  }
}

TEST(SortByColumn, FirstClickDescendsThenEveryClickFlips) {
  FileList list = ListOf(kColName, {"a", "b", "c", "d"});
  const std::optional<double> levels[] = {9.5, std::nullopt, 10.0, 89.0};
  for (int i = 0; i < 4; ++i) list.rows[i].figures.inputDb = levels[i];
  SortState state;
  // A fresh state turns descending on its first use. The shown text decides: 9.5 comes before 89.0
  // because '9' is above '8', and an empty cell is lowest.
  SortByColumn(list, state, kColInputDb, &Named);
  EXPECT_EQ(state.direction, SortDirection::kDescending);
  EXPECT_EQ(Column(list, kColInputDb), (std::vector<std::string>{"9.5", "89.0", "10.0", ""}));

  // The next click flips the direction even on another column.
  SortByColumn(list, state, kColName, &Named);
  EXPECT_EQ(state.direction, SortDirection::kAscending);
  EXPECT_EQ(state.column, kColName);
  SortByColumn(list, state, kColInputDb, &Named);
  EXPECT_EQ(state.direction, SortDirection::kDescending);
  SortByColumn(list, state, kColInputDb, &Named);
  EXPECT_EQ(Column(list, kColInputDb), (std::vector<std::string>{"", "10.0", "89.0", "9.5"}));
}

TEST(SortByColumn, DatesSortChronologicallyAndTiesKeepOrder) {
  FileList list = ListOf(kColInputTime, {"2024/01/02 10:00", "2023/12/31 23:59", "2024/01/02 09:59",
                                         "2023/12/31 23:59"});
  // The call flips the direction before it sorts, so starting from descending yields ascending.
  SortState state{0, SortDirection::kDescending};
  SortByColumn(list, state, kColInputTime, &Named);
  EXPECT_EQ(Column(list, kColInputTime),
            (std::vector<std::string>{"2023/12/31 23:59", "2023/12/31 23:59", "2024/01/02 09:59",
                                      "2024/01/02 10:00"}));
  // f1 and f3 have the same time and must keep their order, which takes a stable sort.
  EXPECT_EQ(Column(list, kColName)[0], "f1.wav");
  EXPECT_EQ(Column(list, kColName)[1], "f3.wav");
}

// The result column sorts by the words of the face that sorts.
TEST(SortByColumn, ResultsSortByTheFacesWords) {
  FileList list = ListOf(kColName, {"a", "b", "c"});
  list.rows[0].outcome = Outcome::Ok;
  list.rows[2].outcome = Outcome::Aborted;
  SortState state{0, SortDirection::kDescending};
  SortByColumn(list, state, kColResult, &Named);
  // 'O' is below 'a' in code units, and a row without an outcome has empty text, so it comes
  // first.
  EXPECT_EQ(Column(list, kColResult), (std::vector<std::string>{"", "OK", "aborted"}));
}

TEST(ShuffleRows, SameSeedSameOrderAndEveryRowKept) {
  std::vector<std::string> names;
  for (int i = 0; i < 50; ++i) names.push_back(std::to_string(i));
  FileList a = ListOf(kColSubfolder, names);
  FileList b = ListOf(kColSubfolder, names);
  // The two states differ, yet the order must depend on the seed alone, and the column goes back
  // to 0.
  SortState sa{7, SortDirection::kAscending}, sb;
  ShuffleRows(a, sa, 1700000000u);
  ShuffleRows(b, sb, 1700000000u);
  EXPECT_EQ(sa.column, 0);
  EXPECT_EQ(Column(a, kColSubfolder), Column(b, kColSubfolder));
  EXPECT_NE(Column(a, kColSubfolder), names);
  std::vector<std::string> sorted = Column(a, kColSubfolder);
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted, expected);
}

TEST(ShuffleRows, EveryPlaceIsEquallyLikely) {
  // Row 0 of a three-row list must land on each place about a third of the time.
  int landed[3] = {0, 0, 0};
  for (std::uint32_t seed = 0; seed < 3000; ++seed) {
    FileList list = ListOf(kColSubfolder, {"x", "y", "z"});
    SortState state;
    ShuffleRows(list, state, seed);
    for (int i = 0; i < 3; ++i) landed[i] += list.rows[i].cells[kColSubfolder] == "x";
  }
  // For 3000 fair draws the standard deviation is sqrt(3000 x 1/3 x 2/3), about 26, so 120 leaves
  // room for more than four of them. The seeds are fixed, so a run repeats exactly.
  for (int count : landed) EXPECT_NEAR(count, 1000, 120);
}

TEST(DeleteRows, RemovesExactlyTheSelectedRows) {
  struct Case {
    std::vector<int> selected;
    std::vector<std::string> left;
  } cases[] = {
      {{}, {"a", "b", "c", "d"}},
      {{1, 3}, {"a", "c"}},
      {{3, 0, 0, 9, -1}, {"b", "c"}},
      {{0, 1, 2, 3}, {}},
  };
  for (const Case& c : cases) {
    FileList list = ListOf(kColSubfolder, {"a", "b", "c", "d"});
    // Repeated and out-of-range indices count for nothing: {3, 0, 0, 9, -1} removes rows 0 and 3
    // and returns 2.
    const int removed = DeleteRows(list, c.selected);
    EXPECT_EQ(Column(list, kColSubfolder), c.left);
    EXPECT_EQ(removed, 4 - static_cast<int>(c.left.size()));
  }
}

}  // namespace
}  // namespace tarvel
