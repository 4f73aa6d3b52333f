#pragma once
// Cuts every file this process writes short at a size, as a full disk would, while in scope
// (a limit below zero changes nothing). The signal the system sends on the excess is ignored,
// so the write just fails.
#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(qint64 bytes)
    {
        if (bytes < 0)
            return;
        m_active = ::getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        if (!m_active)
            return;
        m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = static_cast<rlim_t>(bytes);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        if (!m_active)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldSignal);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    bool m_active = false;
    rlimit m_old{};
    void (*m_oldSignal)(int) = SIG_DFL;
};
