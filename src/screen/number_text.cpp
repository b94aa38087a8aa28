#include "screen/number_text.h"

std::string NumberText(long value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}
