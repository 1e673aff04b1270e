#pragma once
// One instance at a time: a lock keyed on the application title. A stale lock
// left by a crashed instance does not block.
#include <QString>
#include <memory>

class QLockFile;

class SingleInstance {
public:
    explicit SingleInstance(const QString &key);
    ~SingleInstance();
    // True when this process holds the lock (no other instance runs).
    bool acquire();
private:
    std::unique_ptr<QLockFile> m_lock;
};
