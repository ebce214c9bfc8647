/*
 * Checks a path's type, opens it read-only without blocking, and checks the type again through the
 * open descriptor, reporting the system's error text at the first step that fails.
 */
#include "host/ReadableFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static bool isRegularFile(const struct stat& status, std::string& reason)
{
    if (S_ISREG(status.st_mode))
        return true;
    // A directory gets the system's words for EISDIR; every other non-regular type gets fixed
    // text.
    reason = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    return false;
}

bool canOpenForReading(const std::string& path, std::string& reason)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    if (!isRegularFile(status, reason))
        return false;
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (file < 0) {
        reason = std::strerror(errno);
        return false;
    }
    const bool known = fstat(file, &status) == 0;
    // errno is saved before close, which may change it.
    const int error = errno;
    close(file);
    if (!known) {
        reason = std::strerror(error);
        return false;
    }
    return isRegularFile(status, reason);
}
