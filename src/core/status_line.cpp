/*
 * Joins a fixed help hint and the file name, which goes in uncut.
 */
#include "core/status_line.h"

#include "screen/glyphs.h"

std::string StatusText(const std::string& fileName) {
  return std::string(" F1=Help ") + Glyphs::SingleVertical + ' ' + fileName;
}
