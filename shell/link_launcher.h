#pragma once

#include "platform/runtime/scheduler.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QUrl>

namespace pebbla::shell {

// The one way the app leaves itself: web and settings links in the user's default applications,
// folders in the file manager. Both answer true when the link was handed over; callers show their own
// message for false.
class LinkLauncher {
  public:
    virtual ~LinkLauncher() = default;
    virtual QCoro::Task<bool> openLink(QUrl link) = 0;
    virtual QCoro::Task<bool> openFolder(QString path) = 0;
};

// The desktop's opener (xdg-open): it finds the handler of the link's scheme and fails when there is
// none. Never throws: a failure is one log line and false.
class SystemLinkLauncher final : public LinkLauncher {
  public:
    explicit SystemLinkLauncher(QString opener = QStringLiteral("xdg-open"),
                                runtime::Scheduler& scheduler = runtime::systemScheduler());
    QCoro::Task<bool> openLink(QUrl link) override;
    QCoro::Task<bool> openFolder(QString path) override;

  private:
    QCoro::Task<bool> open(QString target);
    QString opener_;
    runtime::Scheduler& scheduler_;
};

// Developer builds: writes what would have been opened into a log file ("url " or "folder " and the
// target, one line each, flushed) and opens nothing.
class LauncherLog final : public LinkLauncher {
  public:
    explicit LauncherLog(QString filePath);
    QCoro::Task<bool> openLink(QUrl link) override;
    QCoro::Task<bool> openFolder(QString path) override;
    // Throws std::runtime_error when the log cannot be written.
    void appendLine(const QString& line);
    int linesWritten() const { return lines_; }

  private:
    QString filePath_;
    int lines_ = 0;
};

}  // namespace pebbla::shell
