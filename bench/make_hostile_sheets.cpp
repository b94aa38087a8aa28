// Writes the tests' table of hostile spreadsheets into FOLDER, one file each under its name,
// for bench/hostile_sheets.sh.
//
// Usage: xel_make_hostile_sheets FOLDER
#include <iostream>
#include <string>

#include "deck/sheet_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: xel_make_hostile_sheets FOLDER\n";
    return 2;
  }
  for (const HostileSheet& sheet : HostileSheets()) {
    WriteZip(std::string(argv[1]) + "/" + sheet.Name, sheet.Entries);
    std::cout << sheet.Name << '\n';
  }
  return 0;
}
