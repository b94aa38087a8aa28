// The real machine: Xel on the Unix terminal it was started from.
#pragma once

// Takes over the terminal: raw input, the alternate screen, the cursor and mouse reporting,
// with everything given back on every way out. Returns false, after a message on standard
// error, when standard input or output is not a terminal or the terminal type is unusable.
bool StartTerminal();
