// Writes the tests' table of hostile packages into FOLDER, one file each under its name, for
// bench/hostile_packages.sh.
//
// Usage: xel_make_hostile_packages FOLDER
#include <iostream>
#include <string>

#include "deck/package_fixture.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: xel_make_hostile_packages FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  for (const HostilePackage& package : HostilePackages(folder + "/scratch.db")) {
    WriteHostilePackage(folder + "/" + package.Name, package);
    std::cout << package.Name << '\n';
  }
  return 0;
}
