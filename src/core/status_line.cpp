#include "core/status_line.h"

std::string StatusText(const std::string& fileName) { return " F1=Help \xB3 " + fileName; }
