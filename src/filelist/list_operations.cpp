/*
 * Sorts, shuffles and prunes the rows in place. Sorting and shuffling first write each row's
 * position into itemParam, so a row carries its former index along as it moves; the sort uses that
 * index to find the row's key. Texts compare as UTF-16, decoded so that broken UTF-8 also gets a
 * definite order.
 */
#include "filelist/list_operations.h"

#include <algorithm>
#include <ctime>
#include <random>

namespace tarvel {
namespace {

// Decodes one code point from UTF-8 at `pos`; an invalid byte becomes
// 0xDC00 + byte (a lone surrogate) and consumes one byte.
char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  auto invalid = [&] {
    ++pos;
    return static_cast<char32_t>(0xDC00 + lead);
  };
  int extra = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return invalid();
  }
  if (pos + extra >= s.size()) return invalid();
  for (int i = 1; i <= extra; ++i) {
    const auto c = static_cast<unsigned char>(s[pos + i]);
    if ((c & 0xC0) != 0x80) return invalid();
    cp = (cp << 6) | (c & 0x3F);
  }
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  // Overlong forms fall below the smallest value for their length: C0 80 would give 0, under 0x80,
  // and becomes DCC0 and DC80 instead. Encoded surrogates are refused too, as they would collide
  // with the values used for invalid bytes.
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return invalid();
  pos += extra + 1;
  return cp;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F600 leaves 0xF600 here, whose upper bits give D83D and whose lower ten bits give DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) AppendUtf16(out, NextCodePoint(s, pos));
  return out;
}

void NumberRows(FileList& list) {
  for (int i = 0; i < list.RowCount(); ++i) list.rows[i].itemParam = i;
}

}  // namespace

int CompareUtf16(std::string_view a, std::string_view b) {
  const std::u16string ua = ToUtf16(a);
  const std::u16string ub = ToUtf16(b);
  const int c = ua.compare(ub);
  return (c > 0) - (c < 0);
}

void SortByColumn(FileList& list, SortState& state, int column, OutcomeText resultText) {
  state.direction = state.direction == SortDirection::kAscending ? SortDirection::kDescending
                                                                 : SortDirection::kAscending;
  state.column = column;
  // Done before the column check, so a column out of range still numbers the rows.
  NumberRows(list);
  if (column < 0 || column >= kColumnCount) return;

  // Convert once: the texts as they stood before the sort began.
  std::vector<std::u16string> keys;
  keys.reserve(list.rows.size());
  for (const FileRow& row : list.rows) keys.push_back(ToUtf16(CellText(row, column, resultText)));
  const bool ascending = state.direction == SortDirection::kAscending;
  std::stable_sort(list.rows.begin(), list.rows.end(), [&](const FileRow& x, const FileRow& y) {
    const std::u16string& a = keys[x.itemParam];
    const std::u16string& b = keys[y.itemParam];
    // Equal texts are less in neither direction, so the stable sort keeps their order when
    // descending too.
    return ascending ? a < b : b < a;
  });
}

void ShuffleRows(FileList& list, SortState& state, std::uint32_t seed) {
  state.column = 0;
  NumberRows(list);
  std::mt19937 random(seed);
  // Fisher-Yates by hand: the result must not depend on the library's
  // std::shuffle or its distributions.
  for (std::size_t i = list.rows.size(); i > 1; --i) {
    const std::uint32_t bound = static_cast<std::uint32_t>(i);
    // Draws above the limit are thrown away, as their remainders would favour small results. For
    // bound 6 the 2^32 possible draws leave 4 over, so the limit is 0xFFFFFFFB and 4294967292
    // draws, a multiple of 6, remain.
    const std::uint32_t limit = 0xFFFFFFFFu - (0xFFFFFFFFu % bound + 1) % bound;
    std::uint32_t r = 0;
    do {
      r = static_cast<std::uint32_t>(random());
    } while (r > limit);
    std::swap(list.rows[i - 1], list.rows[r % bound]);
  }
}

std::uint32_t ShuffleSeedNow() { return static_cast<std::uint32_t>(std::time(nullptr)); }

int DeleteRows(FileList& list, const std::vector<int>& selected) {
  std::vector<bool> doomed(list.rows.size(), false);
  for (int index : selected) {
    if (index >= 0 && index < list.RowCount()) doomed[index] = true;
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < list.rows.size(); ++i) {
    if (!doomed[i]) {
      // Kept rows close up towards the front in their old order; the check avoids moving a row
      // onto itself.
      if (kept != i) list.rows[kept] = std::move(list.rows[i]);
      ++kept;
    }
  }
  const int removed = static_cast<int>(list.rows.size() - kept);
  list.rows.resize(kept);
  return removed;
}

}  // namespace tarvel
