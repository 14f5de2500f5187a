#pragma once
// Descriptor-level I/O of the hidraw backend: a wait for one report that can be woken from
// another thread, and a close that is safe while that wait runs. Works on any descriptor that
// poll() and read() accept (a hidraw node, a pipe, a socket), so it can be tested without a
// device.

#include "hid.h"

#include <QByteArray>

#include <mutex>

namespace hid {

// Owns one file descriptor; -1 means none. Closes it on destruction.
class UniqueFd final {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return m_fd; }
    bool isValid() const { return m_fd >= 0; }
    // Gives up ownership and returns the descriptor.
    int release();
    // Closes the descriptor held (if any) and takes fd.
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// One open descriptor with a wake-up descriptor beside it.
// Thread-safety: read() on one thread at a time; interrupt(), close() and Use from any thread.
class HidrawIo final {
public:
    // Takes ownership of fd and makes it non-blocking. isValid() is false when fd is invalid
    // or the wake-up descriptor cannot be made.
    explicit HidrawIo(UniqueFd fd);
    ~HidrawIo();
    HidrawIo(const HidrawIo&) = delete;
    HidrawIo& operator=(const HidrawIo&) = delete;

    bool isValid() const { return m_valid; }

    // Waits up to timeoutMs (< 0: without limit, 0: only looks) for one report and reads at
    // most maxLength bytes of it. Data: *report holds the bytes read (a short read gives fewer
    // bytes). Interrupted consumes the pending interrupt(). Gone: close() was called, or the
    // descriptor hung up (POLLHUP/POLLERR, end of file, EIO/ENODEV). Data still queued when
    // the peer hangs up is returned before Gone. Error: maxLength < 1, report null, or any
    // other failure of poll() or read().
    ReadStatus read(QByteArray* report, int maxLength, int timeoutMs);

    // Wakes a read() in progress, or makes the next read() return Interrupted at once.
    // Several interrupts before a read() count as one.
    void interrupt();

    // From now on read() returns Gone and Use gives no descriptor; a read() in progress wakes.
    // The descriptor is closed here, or by the last read()/Use still holding it. Idempotent.
    void close();

    // Keeps the descriptor open while in scope. fd() is -1 when closed or invalid.
    class Use final {
    public:
        explicit Use(HidrawIo& io);
        ~Use();
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        int fd() const { return m_fd; }

    private:
        HidrawIo& m_io;
        int m_fd = -1;
    };

private:
    int acquire();
    void releaseUse();
    void wake();

    UniqueFd m_fd;
    UniqueFd m_wake;  // eventfd
    bool m_valid = false;
    std::mutex m_mutex;
    bool m_closed = false;
    int m_users = 0;
};

}  // namespace hid
