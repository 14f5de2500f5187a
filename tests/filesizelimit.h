#pragma once
// Makes writes to files fail past a size, as a full disk does, even for root: the kernel refuses
// any write beyond the soft file-size limit whatever the rights. SIGXFSZ is ignored meanwhile, so
// the refused write fails with EFBIG instead of ending the program. The limit is the process's:
// keep it in force only around the write under test, and print nothing to a file meanwhile.

#include <QtGlobal>

#include <signal.h>
#include <sys/resource.h>

class FileSizeLimit final {
public:
    explicit FileSizeLimit(qint64 bytes) {
        m_saved = getrlimit(RLIMIT_FSIZE, &m_previous) == 0;
        m_previousHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = rlim_t(bytes);
        m_active = m_saved && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        if (m_saved)
            setrlimit(RLIMIT_FSIZE, &m_previous);
        signal(SIGXFSZ, m_previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set (a hard limit below it).
    bool isActive() const { return m_active; }

private:
    rlimit m_previous{};
    sighandler_t m_previousHandler = SIG_DFL;
    bool m_saved = false;
    bool m_active = false;
};
