// Reads and writes on a descriptor, each retried where a signal cut it
// short (EINTR): the one place the case tool loops over a system call.
// Each is async-signal-safe but read_to_end, which allocates.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace mxcalc_cases {

// One read or write; -1 with errno.
ssize_t read_some(int fd, void* buffer, size_t size);
ssize_t write_some(int fd, const void* data, size_t size);

// All of data; false with errno (EIO where the descriptor took nothing).
bool write_all(int fd, const void* data, size_t size);

// Appends what fd holds up to its end to *text; false with errno, EFBIG once
// *text holds more than cap bytes (a file that grows while it is read too).
bool read_to_end(int fd, std::string* text, size_t cap);

// The whole file at path (*text replaced), at most cap bytes; false with
// errno.
bool read_whole_file(const std::string& path, std::string* text, size_t cap);

// Waits for the child pid: its waitpid status, or false with errno.
bool wait_for(pid_t pid, int* status);

}  // namespace mxcalc_cases
