#include "platform/shared_library.h"

#include <dlfcn.h>

bool SharedLibrary::Open(const char* soname, std::string& error) {
  soname_ = soname;
  // Every function bound now: one that is missing is told here, not as a crash later.
  handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* reason = dlerror();
    error = "needs " + soname_ + ", which cannot be loaded";
    if (reason != nullptr) error.append(": ").append(reason);
  }
  return handle_ != nullptr;
}

void* SharedLibrary::Symbol(const char* name, std::string& error) {
  void* const symbol = handle_ != nullptr ? dlsym(handle_, name) : nullptr;
  if (symbol == nullptr) error = "needs " + soname_ + " with " + name + ", which it lacks";
  return symbol;
}
