// A shared library opened when it is first needed rather than linked: a library that only
// some inputs need (zip archives, characters beyond code page 437) then costs nothing at the
// start of every other run.
#pragma once

#include <string>

class SharedLibrary {
 public:
  SharedLibrary() = default;
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Opens the library of that soname ("libzip.so.4"), found as the system finds any. False
  // with a message ("needs libzip.so.4, which cannot be loaded: ...").
  bool Open(const char* soname, std::string& error);
  // The library's function of that name into function; false with a message when it has none.
  template <typename Function>
  bool Find(const char* name, Function& function, std::string& error) {
    function = reinterpret_cast<Function>(Symbol(name, error));
    return function != nullptr;
  }

 private:
  void* Symbol(const char* name, std::string& error);

  void* handle_ = nullptr;  // kept open to the end of the program
  std::string soname_;
};
