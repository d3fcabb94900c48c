#include "win32/button_images.h"

#include <vsstyle.h>

#include <algorithm>
#include <cstdint>

namespace tarvel::win32 {
namespace {

// A square top-down 32-bit bitmap to draw into and read from.
class Square {
 public:
  Square(int size, std::uint32_t fill) : size_(size) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels_ = static_cast<std::uint32_t*>(bits);
    for (int i = 0; pixels_ != nullptr && i < size * size; ++i) pixels_[i] = fill;
  }
  ~Square() {
    if (bitmap_ != nullptr) DeleteObject(bitmap_);
  }
  Square(const Square&) = delete;
  Square& operator=(const Square&) = delete;

  bool Valid() const { return pixels_ != nullptr; }
  HBITMAP Bitmap() const { return bitmap_; }
  std::uint32_t* Pixels() { return pixels_; }

  void Draw(HICON icon) {
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap_);
    DrawIconEx(dc, 0, 0, icon, size_, size_, 0, nullptr, DI_NORMAL);
    GdiFlush();
    SelectObject(dc, old);
    DeleteDC(dc);
  }

 private:
  int size_;
  HBITMAP bitmap_ = nullptr;
  std::uint32_t* pixels_ = nullptr;
};

// A push button's states, PBS_NORMAL to the sixth (a pen hovering, or a
// default button's glow, by the header's age).
constexpr int kStates = 6;

constexpr std::uint32_t kBlack = 0xFF000000;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

int Channel(std::uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); }

// The grey of a pixel of the icon, lighter and flatter than its brightness,
// as disabled pictures look; its coverage unchanged.
std::uint32_t Greyed(int red, int green, int blue, int alpha) {
  const int brightness = (red * 299 + green * 587 + blue * 114) / 1000;
  const auto grey = std::uint32_t(96 + brightness / 2);
  return std::uint32_t(alpha) << 24 | grey << 16 | grey << 8 | grey;
}

// The icon in grey. Its pixels are read as it draws over black and over
// white, whatever form the system keeps it in: the difference of the two
// is what shows through it, and over black its colour times its coverage.
HICON GreyedIcon(HICON icon, int size) {
  Square overBlack(size, kBlack);
  Square overWhite(size, kWhite);
  Square grey(size, 0);
  if (!overBlack.Valid() || !overWhite.Valid() || !grey.Valid()) return nullptr;
  overBlack.Draw(icon);
  overWhite.Draw(icon);

  // The mask's rows are padded to 16 bits; a set bit is a clear pixel.
  const int maskRow = (size + 15) / 16 * 2;
  std::vector<std::uint8_t> mask(std::size_t(maskRow * size), 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int i = y * size + x;
      const std::uint32_t b = overBlack.Pixels()[i];
      const std::uint32_t w = overWhite.Pixels()[i];
      const int alpha = 255 - (Channel(w, 8) - Channel(b, 8));
      if (alpha <= 0) {
        mask[std::size_t(y * maskRow + x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        continue;
      }
      const auto colour = [&](int shift) { return std::min(255, Channel(b, shift) * 255 / alpha); };
      grey.Pixels()[i] = Greyed(colour(16), colour(8), colour(0), std::min(alpha, 255));
    }
  }
  HBITMAP maskBitmap = CreateBitmap(size, size, 1, 1, mask.data());
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmMask = maskBitmap;
  info.hbmColor = grey.Bitmap();
  HICON made = CreateIconIndirect(&info);
  DeleteObject(maskBitmap);
  return made;
}

}  // namespace

ButtonImages::~ButtonImages() {
  for (const auto& [button, list] : lists_) ImageList_Destroy(list);
}

bool ButtonImages::Give(HWND button, HICON icon, int size) {
  // Where the image list is not taken, the button still has its icon.
  SendMessageW(button, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
  HICON grey = GreyedIcon(icon, size);
  if (grey == nullptr) return false;
  HIMAGELIST list = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, kStates, 0);
  if (list == nullptr) {
    DestroyIcon(grey);
    return false;
  }
  // One picture for each state, in the states' order.
  for (int state = PBS_NORMAL; state < PBS_NORMAL + kStates; ++state) {
    ImageList_AddIcon(list, state == PBS_DISABLED ? grey : icon);
  }
  DestroyIcon(grey);
  BUTTON_IMAGELIST images{};
  images.himl = list;
  images.uAlign = BUTTON_IMAGELIST_ALIGN_CENTER;
  if (SendMessageW(button, BCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(&images)) == FALSE) {
    ImageList_Destroy(list);
    return false;
  }
  const auto given = std::find_if(lists_.begin(), lists_.end(), [&](const auto& b) { return b.first == button; });
  if (given != lists_.end()) {
    ImageList_Destroy(given->second);
    given->second = list;
  } else {
    lists_.emplace_back(button, list);
  }
  InvalidateRect(button, nullptr, FALSE);
  return true;
}

}  // namespace tarvel::win32
