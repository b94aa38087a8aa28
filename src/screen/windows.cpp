/*
 * Saves and restores the whole text page around a window, and draws the frames and close box a
 * window is made of. SaveScreen is called before a window is drawn and RestoreScreen with that
 * copy when it closes; nested windows must restore in reverse order. The length of a copy alone
 * tells whether the plane follows the page bytes. Both hide the pointer while they touch the page,
 * but the drawing functions leave that to their caller.
 */
#include "screen/windows.h"

#include <algorithm>
#include <cstring>

#include "platform/pc_services.h"
#include "screen/glyphs.h"
#include "screen/mouse.h"

namespace {

// The six characters of a frame: corners top-left, top-right, bottom-left, bottom-right, then
// the horizontal and vertical lines.
struct FrameCharacters {
  char TopLeft, TopRight, BottomLeft, BottomRight, Horizontal, Vertical;
};

using namespace Glyphs;
constexpr FrameCharacters DoubleLines{DoubleTopLeft,     DoubleTopRight,   DoubleBottomLeft,
                                      DoubleBottomRight, DoubleHorizontal, DoubleVertical};
constexpr FrameCharacters SingleLines{SingleTopLeft,     SingleTopRight,   SingleBottomLeft,
                                      SingleBottomRight, SingleHorizontal, SingleVertical};

void DrawFrame(const FrameCharacters& lines, int top, int left, int width, int height,
               TextAttribute attribute, bool shadow) {
  // The interior is two columns wider than width: width 10 gives 12 inside and 14 with the
  // borders. The floor of 0 keeps a negative count from becoming a huge unsigned length.
  const std::size_t inside = static_cast<std::size_t>(std::max(width + 2, 0));
  // Painted before the frame, which then covers most of it, leaving a strip two columns wide on
  // the right and one row below. Only attributes change, so the text underneath stays readable.
  if (shadow) {
    for (int i = 1; i <= height + 2; ++i)
      PaintAttributes(top + i, left + 2, width + 4, ShadowAttribute);
  }
  const std::string horizontal(inside, lines.Horizontal);
  PutText(top, left, lines.TopLeft + horizontal + lines.TopRight, attribute);
  const std::string side = lines.Vertical + std::string(inside, ' ') + lines.Vertical;
  for (int i = 1; i <= height; ++i) PutText(top + i, left, side, attribute);
  PutText(top + height + 1, left, lines.BottomLeft + horizontal + lines.BottomRight, attribute);
}

}  // namespace

void (*ScreenCopyWatcher)(bool restored) = nullptr;

ScreenCopy SaveScreen() {
  HidePointer();
  // The length is passed explicitly because the page is raw bytes and may contain zeros.
  ScreenCopy copy(reinterpret_cast<const char*>(TextPage()), PageBytes);
  const PlaneCell* plane = TextPlane();
  if (std::any_of(plane, plane + PlaneCells, [](const PlaneCell& cell) { return cell.Size != 0; }))
    copy.append(reinterpret_cast<const char*>(plane), PlaneBytes);
  ShowPointer();
  if (ScreenCopyWatcher) ScreenCopyWatcher(false);
  return copy;
}

void RestoreScreen(const ScreenCopy& copy) {
  HidePointer();
  // The smaller size keeps a short copy from being read past its end and a long one from
  // overrunning the page.
  std::memcpy(TextPage(), copy.data(), std::min<std::size_t>(copy.size(), PageBytes));
  if (copy.size() == PageBytes + PlaneBytes) {
    std::memcpy(static_cast<void*>(TextPlane()), copy.data() + PageBytes, PlaneBytes);
  } else if (!copy.empty()) {
    // A copy without a plane was taken when no cell used it, so entries written since are emptied;
    // otherwise they would outlast the restored page bytes.
    for (PlaneCell* cell = TextPlane(); cell != TextPlane() + PlaneCells; ++cell) {
      if (cell->Size != 0) *cell = PlaneCell{};  // untouched entries stay untouched
    }
  }
  ShowPointer();
  if (ScreenCopyWatcher) ScreenCopyWatcher(true);
}

void DrawDoubleFrame(int top, int left, int width, int height, TextAttribute attribute,
                     bool shadow) {
  DrawFrame(DoubleLines, top, left, width, height, attribute, shadow);
}

void DrawSingleFrame(int top, int left, int width, int height, TextAttribute attribute,
                     bool shadow) {
  DrawFrame(SingleLines, top, left, width, height, attribute, shadow);
}

void DrawCloseBox(int top, int left, TextAttribute attribute) {
  PutText(top, left + 1, std::string{'[', Glyphs::SmallSquare, ']'}, attribute);
}

// The bracket is at left + 1, so the square is at left + 2: with left 10, only column 12 counts.
bool PressOnCloseBox(int top, int left) { return MouseInside(top, left + 2, top, left + 2); }
