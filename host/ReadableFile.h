#pragma once
// The look at a file that a program is given to read, before it reads it.

#include <string>

// Whether `path` is a regular file that can be opened for reading; when not, `reason` gets the system's
// words (`No such file or directory`, `Is a directory`, `Permission denied`) or `not a regular file`.
// Only a regular file is read: a FIFO would keep the reader waiting for a writer, or wake a writer
// waiting on it, and a device such as /dev/zero never ends. So the file's type is looked at first and
// nothing but a regular file is ever opened; it is opened without blocking all the same, and looked at
// again once open, in case the name was given to something else in between.
bool canOpenForReading(const std::string& path, std::string& reason);
