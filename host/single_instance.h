#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace pebbla::host {

// One Pebbla per user and data folder, so two processes never share one database. The first one
// listens on a local socket in the user's runtime folder; a later launch sends it "reopen" and ends.
class SingleInstance : public QObject {
    Q_OBJECT
  public:
    enum class Role { primary, secondary };

    explicit SingleInstance(QString dataFolder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the primary instance, or hands "reopen" to the running one. A socket left behind by a
    // process that died is taken over.
    Role claim();

    const QString& socketPath() const { return socketPath_; }

    // The socket's path for this user and data folder.
    static QString socketPathFor(const QString& dataFolder);

  signals:
    void reopenRequested();

  private:
    bool sendReopen();
    void onNewConnection();

    QString socketPath_;
    QLocalServer* server_ = nullptr;
};

}  // namespace pebbla::host
