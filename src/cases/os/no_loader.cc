// A static mxcalc-cases loads no shared object. Its one user of the dynamic
// loader is SQLite's loading of extensions, which the gradebook never asks
// for; and glibc's loader in a static executable needs, at run time, the
// very shared libraries of the machine that linked it. These stand in for
// the loader and refuse, so a static executable holds none (and its link
// gives no warning of it). Linked only into static executables: elsewhere
// the sanitizers' runtime itself uses dlsym.
#include <dlfcn.h>

extern "C" {

void* dlopen(const char*, int) noexcept {
  return nullptr;
}

void* dlsym(void*, const char*) noexcept {
  return nullptr;
}

int dlclose(void*) noexcept {
  return 0;
}

char* dlerror() noexcept {
  static char why[] = "a static mxcalc-cases loads no shared object";
  return why;
}

}  // extern "C"
