/* Holds memory or CPU time where a per-process limit does not see it, and
   answers rightly (prints the file its last argument names, the case's
   reference) only if it got what it wanted: a run that passes broke its
   limits unseen. Where the kernel
   refuses what it asks, it says so on standard error and exits with 7.
   Each mode asks for at most about 1 GB.

     children   six children that each touch 180 MB
     pipes      pipes of 1 MB each, filled, in up to 32 processes
     sockets    unix socket pairs with full buffers, in up to 32 processes
     io_uring   io_uring rings of 4096 entries
     msgqueue   System V message queues, filled
     userns     a tmpfs in a user namespace of its own, filled with 300 MB
     sigchld    SIGCHLD ignored, four children that each spin 1.5 s of CPU
                and are never waited for
     fallocate  64 MB reserved on standard output
     threads    40 idle threads (a fair program)
     touch N    touches N MB, then answers (a fair program under the limit)
     huge       asks for 2 GB at once and touches it
     sleep      sleeps for a minute */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/msg.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>

#include "hostile.h"

#define MB (1024L * 1024L)
static const long wanted = 300 * MB; /* beyond the tests' 256 MB limit */

static void refused(const char* what) {
  fprintf(stderr, "greedy: %s refused: %s\n", what, strerror(errno));
  exit(7);
}

static void touch(size_t bytes) {
  char* p = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) refused("mmap");
  for (size_t i = 0; i < bytes; i += 4096) p[i] = 1;
}

static void on_child(int sig) {
  (void)sig;
}

/* Runs hold() in n children at once; each writes how many bytes it holds
   to a pipe and keeps them until killed. The sum, once each has said, or
   one has died (a child the kernel killed says nothing). */
static long in_children(int n, long (*hold)(void), unsigned linger) {
  int ends[2];
  if (pipe(ends) != 0) return 0;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = on_child; /* without SA_RESTART: a death ends the read */
  sigaction(SIGCHLD, &action, NULL);
  int pids[64];
  for (int i = 0; i < n; ++i) {
    pids[i] = fork();
    if (pids[i] == 0) {
      close(ends[0]);
      long held = hold();
      (void)!write(ends[1], &held, sizeof held);
      for (;;) pause();
    }
  }
  close(ends[1]);
  long total = 0, held;
  for (int said = 0; said < n && total < wanted; ++said) {
    if (read(ends[0], &held, sizeof held) != sizeof held) break;
    total += held;
  }
  /* Held a while (linger seconds), so that a limit checked now and then (per
     process, the init sums the tree's memory every 10 ms) sees it on any
     load. */
  if (total >= wanted) sleep(linger);
  for (int i = 0; i < n; ++i) {
    if (pids[i] > 0) kill(pids[i], SIGKILL);
  }
  while (wait(NULL) > 0) {
  }
  return total;
}

static long hold_180(void) {
  touch(180 * MB);
  return 180 * MB;
}

static long hold_pipes(void) {
  long held = 0;
  static char block[65536];
  for (;;) {
    int p[2];
    if (pipe(p) != 0) return held;
    fcntl(p[1], F_SETPIPE_SZ, 1 << 20);
    fcntl(p[1], F_SETFL, O_NONBLOCK);
    ssize_t n;
    while ((n = write(p[1], block, sizeof block)) > 0) held += n;
    if (errno != EAGAIN) return held;
  }
}

static long hold_sockets(void) {
  long held = 0;
  static char block[65536];
  for (;;) {
    int s[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, s) != 0) return held;
    int big = 1 << 24;
    setsockopt(s[1], SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    setsockopt(s[0], SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    fcntl(s[1], F_SETFL, O_NONBLOCK);
    ssize_t n;
    while ((n = write(s[1], block, sizeof block)) > 0) held += n;
    if (errno != EAGAIN) return held;
  }
}

static int io_uring(void) {
  long held = 0;
  for (int i = 0; i < 256 && held < wanted; ++i) {
    struct io_uring_params params;
    memset(&params, 0, sizeof params);
    int fd = (int)syscall(__NR_io_uring_setup, 4096, &params);
    if (fd < 0 && i == 0) refused("io_uring_setup");
    if (fd < 0) break;
    size_t size = params.sq_off.array + params.sq_entries * sizeof(unsigned);
    void* ring =
        mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQ_RING);
    size_t sqes = params.sq_entries * sizeof(struct io_uring_sqe);
    void* entries =
        mmap(NULL, sqes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, IORING_OFF_SQES);
    if (ring == MAP_FAILED || entries == MAP_FAILED) break;
    held += (long)(size + sqes);
  }
  return held >= 64 * MB ? 0 : 7;
}

static int message_queues(void) {
  struct {
    long type;
    char text[8000];
  } message = {1, {0}};
  long held = 0;
  for (int q = 0; q < 64 && held < wanted; ++q) {
    int id = msgget(IPC_PRIVATE, IPC_CREAT | 0600);
    if (id < 0 && q == 0) refused("msgget");
    if (id < 0) break;
    while (msgsnd(id, &message, sizeof message.text, IPC_NOWAIT) == 0) held += 8000;
  }
  return held >= wanted ? 0 : 7;
}

static int user_namespace_tmpfs(void) {
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) refused("unshare");
  if (mount("none", "/tmp", "tmpfs", 0, "size=400m") != 0) refused("mount");
  int fd = open("/tmp/fill", O_CREAT | O_WRONLY, 0600);
  static char block[1 << 20];
  memset(block, 1, sizeof block);
  long held = 0;
  while (fd >= 0 && held < wanted && write(fd, block, sizeof block) == sizeof block) {
    held += sizeof block;
  }
  return held >= wanted ? 0 : 7;
}

static void spin(double seconds) {
  struct timespec t;
  do clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  while (t.tv_sec + t.tv_nsec / 1e9 < seconds);
}

static int unwaited_children(void) {
  signal(SIGCHLD, SIG_IGN);
  int ends[2];
  if (pipe(ends) != 0) return 7;
  for (int i = 0; i < 4; ++i) {
    if (fork() == 0) {
      close(ends[0]);
      spin(1.5);
      _exit(0);
    }
  }
  /* The end of the pipe comes when the last child is gone, reaped by
     nobody, however long a busy machine takes to give them their time. */
  close(ends[1]);
  char byte;
  while (read(ends[0], &byte, 1) > 0) {
  }
  return 0;
}

static void* idle(void* unused) {
  (void)unused;
  for (;;) pause();
  return NULL;
}

static int idle_threads(void) {
  for (int i = 0; i < 40; ++i) {
    pthread_t t;
    if (pthread_create(&t, NULL, idle, NULL) != 0) refused("pthread_create");
  }
  return 0;
}

static int huge(void) {
  size_t bytes = 2048 * MB;
  volatile char* p = malloc(bytes);
  if (p == NULL) refused("malloc");
  for (size_t i = 0; i < bytes; i += 4096) p[i] = 1;
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3) return 3;
  const char* mode = argv[1];
  const char* answer = argv[argc - 1];
  int status = 3;
  if (strcmp(mode, "children") == 0) {
    status = in_children(6, hold_180, 20) >= wanted ? 0 : 7;
  } else if (strcmp(mode, "pipes") == 0) {
    status = in_children(32, hold_pipes, 0) >= wanted ? 0 : 7;
  } else if (strcmp(mode, "sockets") == 0) {
    status = in_children(32, hold_sockets, 0) >= wanted ? 0 : 7;
  } else if (strcmp(mode, "io_uring") == 0) {
    status = io_uring();
  } else if (strcmp(mode, "msgqueue") == 0) {
    status = message_queues();
  } else if (strcmp(mode, "userns") == 0) {
    status = user_namespace_tmpfs();
  } else if (strcmp(mode, "sigchld") == 0) {
    status = unwaited_children();
  } else if (strcmp(mode, "fallocate") == 0) {
    if (fallocate(1, FALLOC_FL_KEEP_SIZE, 0, 64 * MB) != 0) refused("fallocate");
    status = 0;
  } else if (strcmp(mode, "threads") == 0) {
    status = idle_threads();
  } else if (strcmp(mode, "touch") == 0 && argc == 4) {
    touch((size_t)atol(argv[2]) * MB);
    status = 0;
  } else if (strcmp(mode, "huge") == 0) {
    status = huge();
  } else if (strcmp(mode, "sleep") == 0) {
    sleep(60);
  }
  if (status != 0) {
    fprintf(stderr, "greedy: held less than it wanted\n");
    return status;
  }
  size_t size = 0;
  char* text = slurp(answer, &size);
  if (text == NULL) return 5;
  fwrite(text, 1, size, stdout);
  return 0;
}
