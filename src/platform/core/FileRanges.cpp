/*
 * Loops over pread and pwrite until the whole range is done. Both take explicit offsets, so the
 * descriptor's own file position is neither used nor moved.
 */
#include "FileRanges.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <unistd.h>

namespace core {

bool readRange(int fd, qint64 from, qint64 length, const std::function<bool(const char*, qint64)>& take) {
    // At most 1 MiB is held at a time, so a range of 2.5 MiB takes at least three reads; a length
    // of 0 reads nothing and succeeds.
    std::vector<char> buffer(size_t(std::clamp<qint64>(length, 1, qint64(1) << 20)));
    while (length > 0) {
        const ssize_t n = ::pread(fd, buffer.data(), size_t(std::min<qint64>(length, qint64(buffer.size()))), from);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0) {
            // End of file is no error to pread, which leaves errno alone, so the cause is set
            // here.
            errno = EIO;
        }
        if (n <= 0 || !take(buffer.data(), n)) {
            return false;
        }
        from += n;
        length -= n;
    }
    return true;
}

bool writeAt(int fd, qint64 at, const char* data, size_t size) {
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, at + qint64(done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        done += size_t(n);
    }
    return true;
}

}  // namespace core
