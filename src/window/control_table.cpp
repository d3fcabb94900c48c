/*
 * Holds the main window's layout as constant data: one row per control, the list's column widths,
 * and sample texts for two edits. MainControls hands out the whole table, in its own order, as a
 * view that copies nothing. ColumnWidth and WidestText answer for a single column or id.
 */
#include "window/control_table.h"

namespace tarvel {
namespace {

using K = ControlKind;

// The ids are the numbers of ControlId, written out; a change to one must be made in both places.
// The group boxes 1031, 1033 and 1034 have no name there. The id -1 is shared by the labels and
// the icon, so it cannot pick out a single row. Check boxes have empty texts, and their wording
// stands in a label row of its own, as 1017 and the label after it show. The edit 1015 sits in the
// middle of a sentence made by the labels before and after it, so those three rows belong
// together.
constexpr ControlSpec kControls[] = {
    {1002, K::kPushButton, "WAVファイル読込フォルダ", 7, 7, 25, 24, 145, false},
    {-1, K::kLabel, "入力フォルダ", 35, 7, 35, 8, 0, false},
    {1035, K::kStatic, "", 35, 17, 172, 11, 0, false},
    {1019, K::kCheckBox, "", 79, 6, 9, 10, 0, false},
    {-1, K::kLabel, "再生", 90, 7, 15, 8, 0, false},
    {1005, K::kPushButton, "出力フォルダ", 214, 7, 25, 24, 146, false},
    {-1, K::kLabel, "出力フォルダ", 245, 7, 35, 8, 0, false},
    {1036, K::kStatic, "", 243, 17, 172, 11, 0, false},
    {1020, K::kCheckBox, "", 286, 6, 9, 10, 0, false},
    {-1, K::kLabel, "再生", 297, 7, 15, 8, 0, false},
    {-1, K::kLabel, "Ver1.3", 403, 7, 25, 9, 0, false},
    {1033, K::kGroupBox, "Gain Convert", 7, 40, 421, 115, 0, false},
    {1001, K::kDefaultPushButton, "変換開始", 18, 57, 53, 15, 229, false},
    {2, K::kPushButton, "中止　■", 78, 57, 28, 15, 148, false},
    {-1, K::kLabel, "目標音圧[dB]", 119, 61, 41, 8, 0, false},
    {1012, K::kEdit, "", 162, 59, 23, 12, 0, false},
    {1017, K::kCheckBox, "", 36, 80, 9, 10, 0, false},
    {-1, K::kLabel, "同一名のファイルは上書", 47, 81, 65, 8, 0, false},
    {1018, K::kCheckBox, "", 36, 93, 8, 10, 0, false},
    {-1, K::kLabel, "自動トーンコントロール", 47, 94, 67, 8, 0, false},
    {1021, K::kCheckBox, "", 36, 106, 8, 10, 0, false},
    {-1, K::kLabel, "歪率を", 47, 107, 20, 8, 0, false},
    {1015, K::kEdit, "", 66, 105, 25, 12, 0, false},
    {-1, K::kLabel, "[%]以下に制限", 93, 107, 50, 8, 0, false},
    {1027, K::kCheckBox, "", 36, 119, 8, 10, 0, false},
    {-1, K::kLabel, "クランプ波形修復", 46, 120, 67, 8, 0, false},
    {1000, K::kProgressBar, "", 14, 133, 199, 7, 0, false},
    {1037, K::kStatic, "", 14, 141, 199, 11, 0, false},
    {1038, K::kRightStatic, "", 217, 50, 73, 10, 0, false},
    {1011, K::kProgressBar, "", 292, 47, 129, 14, 0, false},
    {1034, K::kGroupBox, "", 217, 60, 204, 90, 0, false},
    {1039, K::kStatic, "", 222, 67, 190, 10, 0, false},
    {1010, K::kGraphFrame, "", 226, 81, 84, 65, 0, false},
    {-1, K::kIcon, "", 312, 104, 20, 20, 182, false},
    {1016, K::kGraphFrame, "", 331, 82, 84, 64, 0, false},
    {1028, K::kPushButton, "Shuffle", 7, 156, 18, 16, 175, false},
    {-1, K::kLabel, "Shuffle", 28, 160, 39, 9, 0, false},
    {1040, K::kStatic, "", 77, 159, 190, 9, 0, true},
    {1044, K::kMultiLineEdit, "", 294, 159, 48, 12, 0, true},
    {1022, K::kComboBox, "", 375, 159, 44, 46, 0, true},
    {1004, K::kListView, "", 7, 173, 421, 130, 0, false},
    {1031, K::kGroupBox, "Player", 7, 309, 421, 48, 0, false},
    {1024, K::kPushButton, "", 17, 321, 55, 15, 136, false},
    {1023, K::kPushButton, "■", 83, 321, 18, 15, 137, false},
    {1026, K::kPushButton, "≪", 110, 321, 26, 15, 139, false},
    {1025, K::kPushButton, "≫", 147, 321, 26, 15, 138, false},
    {1043, K::kTrackBar, "", 181, 321, 161, 14, 0, false},
    {1030, K::kCheckBox, "", 353, 325, 9, 10, 0, false},
    {-1, K::kLabel, "変換分のみ再生", 366, 326, 52, 8, 0, false},
    {1041, K::kStatic, "", 16, 339, 216, 11, 0, false},
    {1042, K::kStatic, "", 236, 340, 102, 10, 0, false},
    {1029, K::kCheckBox, "", 353, 340, 9, 10, 0, false},
    {-1, K::kLabel, "変換後再生開始", 366, 340, 54, 9, 0, false},
};

// Pixels, column by column.
constexpr int kColumnWidths[] = {116, 48, 122, 37, 122, 37, 53, 79, 46, 70, 70, 70};

}  // namespace

// The table lives as long as the program, so the span may be kept.
std::span<const ControlSpec> MainControls() { return kControls; }

// The column indexes the array directly and must lie in 0 to 11. Column 0 gives 116, and all
// twelve together take 870 pixels.
int ColumnWidth(int column) { return kColumnWidths[column]; }

// Gives a sample text for the target and limit edits: 1012 yields "99.0" and 1015 yields "20.000".
// Any other id yields an empty string rather than null, so the result can be used as text without
// a check.
const char* WidestText(int id) {
  if (id == kIdTargetEdit) return "99.0";
  if (id == kIdLimitEdit) return "20.000";
  return "";
}

}  // namespace tarvel
