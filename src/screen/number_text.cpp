#include "screen/number_text.h"

std::string NumberText(long value) {
  if (value < 0) return std::to_string(value);
  // Appended rather than " " + digits: GCC 12 sees a false overlap in that insert at -O3.
  std::string text = " ";
  text += std::to_string(value);
  return text;
}
