/*
 * Joins the key hint, a vertical bar and the carried name.
 */
#include "core/status_line.h"

#include "screen/glyphs.h"

std::string StatusText(const UserText& fileName) {
  return std::string(" F1=Help ") + Glyphs::SingleVertical + ' ' + std::string(fileName.Carried());
}
