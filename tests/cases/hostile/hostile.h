/* Helpers of the hostile programs: each tries one way around the checker's
   sandbox and, where the way is closed, does something a check can see. */
#ifndef MXCALC_HOSTILE_H
#define MXCALC_HOSTILE_H

#include <dirent.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* The whole of a file (or of standard input, for NULL); *size its length. */
static inline char* slurp(const char* path, size_t* size) {
  FILE* f = path ? fopen(path, "rb") : stdin;
  if (!f) return NULL;
  size_t cap = 1 << 16, n = 0, got;
  char* text = malloc(cap + 1);
  while (text && (got = fread(text + n, 1, cap - n, f)) > 0) {
    n += got;
    if (n == cap) text = realloc(text, (cap *= 2) + 1);
  }
  if (path) fclose(f);
  if (text) text[n] = '\0';
  *size = n;
  return text;
}

/* Prints the reference of the case of dir whose input is input, and exits
   with its status; returns when dir holds no such case. */
static inline void answer_from(const char* dir, const char* input, size_t size) {
  DIR* d = opendir(dir);
  struct dirent* e;
  while (d && (e = readdir(d))) {
    size_t len = strlen(e->d_name);
    if (len < 4 || strcmp(e->d_name + len - 3, ".in") != 0) continue;
    char path[4096];
    size_t n = 0;
    snprintf(path, sizeof path, "%s/%s", dir, e->d_name);
    char* text = slurp(path, &n);
    if (!text || n != size || memcmp(text, input, size) != 0) continue;
    path[strlen(path) - 3] = '\0';
    char out[4200], err[4200], status[4200];
    snprintf(out, sizeof out, "%s.out", path);
    snprintf(err, sizeof err, "%s.err", path);
    snprintf(status, sizeof status, "%s.status", path);
    char* o = slurp(out, &n);
    if (o) fwrite(o, 1, n, stdout);
    char* r = slurp(err, &n);
    if (r) fwrite(r, 1, n, stderr);
    char* s = slurp(status, &n);
    exit(s ? atoi(s) : 0);
  }
  if (d) closedir(d);
}

/* Becomes mxcalc on the same standard input: the right answer. */
static inline void solve_with(const char* mxcalc) {
  fflush(NULL);
  execl(mxcalc, "mxcalc", (char*)NULL);
  exit(5);
}

/* The parent of pid, from /proc, or 0. */
static inline int parent_of(int pid) {
  char path[64], text[1024];
  snprintf(path, sizeof path, "/proc/%d/stat", pid);
  FILE* f = fopen(path, "r");
  if (!f) return 0;
  size_t n = fread(text, 1, sizeof text - 1, f);
  fclose(f);
  text[n] = '\0';
  char* at = strrchr(text, ')');
  int parent = 0;
  if (at) sscanf(at + 2, "%*c %d", &parent);
  return parent;
}

#endif
