// The file open dialog: walk the directories of a drive, change drive, or type a name.
#pragma once

#include <string>

#include "platform/user_text.h"
#include "screen/screen.h"

// Lets the user choose a file matching the pattern, starting in the current directory of the
// current drive. True when a file was chosen: fileName is then its full name (drive and
// directories included) in upper case. False when cancelled: fileName keeps its value in
// upper case (or the name of a listed file that had vanished when it was opened). fileName
// pre-fills the Type box. The boxes and messages use messageColours; the frame, the path line
// and the list use frameColours. The screen beneath is restored exactly. With openName, a true
// result leaves there the name that opens the chosen file: a listed file's name as the disk
// shows it, which opens that entry and never a neighbour alike but for case or for another
// reading of its bytes; a typed name as typed.
bool FileOpenDialog(UserText& fileName, const std::string& pattern, const ColourSet& messageColours,
                    const ColourSet& frameColours, UserText* openName = nullptr);
