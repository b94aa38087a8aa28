// xel-deck check: why a question file does or does not load in Xel.
#pragma once

#include <string>
#include <vector>

// Checks each file as Xel's loader reads it: findings on standard error, one summary line per
// file on standard output. Returns ExitLoads when every file loads, ExitLost when one does not.
int RunCheck(const std::vector<std::string>& files);
