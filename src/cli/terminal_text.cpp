#include "cli/terminal_text.h"

#include <cstdio>

namespace tarvel::cli {
namespace {

// The length of the valid UTF-8 sequence at `i` and its code point; 0 when
// the bytes there are not one (overlong, a surrogate, beyond U+10FFFF, cut).
std::size_t Utf8Sequence(std::string_view text, std::size_t i, char32_t& cp) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  cp = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

bool IsControl(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

void AppendEscape(std::string& out, char32_t cp, bool rawByte) {
  char text[16];
  if (cp == '\n') {
    out += "\\n";
  } else if (cp == '\t') {
    out += "\\t";
  } else if (cp == '\r') {
    out += "\\r";
  } else {
    std::snprintf(text, sizeof text, rawByte || cp < 0x80 ? "\\x%02x" : "\\u%04x", static_cast<unsigned>(cp));
    out += text;
  }
}

// Bytes that are not valid UTF-8 always become escapes; control
// characters only when `controls` is set.
std::string Escaped(std::string_view text, bool controls) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t length = Utf8Sequence(text, i, cp);
    if (length == 0) {
      AppendEscape(out, static_cast<unsigned char>(text[i]), true);
      ++i;
    } else if (controls && IsControl(cp)) {
      AppendEscape(out, cp, false);
      i += length;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

}  // namespace

std::string TerminalText(std::string_view text) { return Escaped(text, true); }

std::string Utf8Text(std::string_view text) { return Escaped(text, false); }

}  // namespace tarvel::cli
