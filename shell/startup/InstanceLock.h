#pragma once

#include <QByteArray>
#include <QString>

namespace startup {

// The lock that says which copy of Paradon runs for this user and display. Held with flock(2)
// on the lock file, which the kernel lets go when its holder ends however it ends; the file
// holds the holder's process id. Only a live holder counts: a file nobody holds is taken over
// whatever it contains (missing, empty, garbage, a dead or foreign process id), and a file held
// by a process that is not a running Paradon (its recorded process gone, or another program's)
// is replaced by a new one.
class InstanceLock {
public:
    enum class Result {
        Taken,  // this process holds the lock now
        Held,   // a running Paradon holds it
        Failed, // no lock can be made at the path
    };

    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result tryLock();
    bool isLocked() const { return m_fd >= 0; }
    QString path() const { return m_path; }

    // The process id written in the lock file's first line, or 0 when there is none to read.
    static qint64 recordedPid(const QByteArray& content);
    // Whether `pid` is a live process of the same program as this one (its command name).
    static bool isParadon(qint64 pid);

private:
    bool heldByParadon(int fd) const;

    QString m_path;
    int m_fd = -1;
};

} // namespace startup
