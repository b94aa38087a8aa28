// The shape of the text page, and the ways the video service scrolls a rectangle of it: what
// the screen model needs of the machine without the machine's services.
#pragma once

constexpr int PageRows = 25;
constexpr int PageColumns = 80;
constexpr int PageBytes = PageRows * PageColumns * 2;  // character byte, then attribute byte

enum class ScrollDirection { Up, Down };
