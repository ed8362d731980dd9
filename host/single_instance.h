#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class QLocalServer;

namespace pebbla::host {

// One Pebbla per user and data folder, so two processes never share one database. Ownership is an
// exclusive flock on a lock file in the user's runtime folder, held for the life of the process: the
// kernel releases it when the process ends, however it ends, so neither a race between launches nor a
// stale file can give two owners. Only the owner listens on the local socket; a later launch sends it
// "reopen", waits for its "ok", and ends.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // primary: this process owns the data folder. secondary: the owner took the hand-over.
    // unanswered: another process owns it but did not answer within the wait (frozen or hanging).
    enum class Role { primary, secondary, unanswered };

    static constexpr std::chrono::milliseconds kDefaultAnswerWait{5000};

    explicit SingleInstance(QString dataFolder, std::chrono::milliseconds answerWait = kDefaultAnswerWait,
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens, or hands "reopen" to the owner. Blocks for at most the answer wait
    // (before the event loop runs; nothing else is pending yet).
    Role claim();

    const QString& socketPath() const { return socketPath_; }
    const QString& lockPath() const { return lockPath_; }

    // The socket's path for this user and data folder; the lock file is the same name with ".lock".
    static QString socketPathFor(const QString& dataFolder);

  signals:
    void reopenRequested();

  private:
    enum class HandOver { answered, noAnswer, ownerGone };
    bool tryLock();
    void listen();
    HandOver sendReopen(std::chrono::steady_clock::time_point deadline);
    void onNewConnection();

    QString socketPath_;
    QString lockPath_;
    std::chrono::milliseconds answerWait_;
    int lockFd_ = -1;
    QLocalServer* server_ = nullptr;
};

}  // namespace pebbla::host
