#include "shell/link_launcher.h"

#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"
#include "platform/runtime/named_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include "platform/runtime/shared_result.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace pebbla::shell {

namespace {
// The opener hands the target to its handler and ends; a handler that never returns must not hold the
// caller forever.
constexpr std::chrono::milliseconds kOpenerLimit{15000};

class LauncherException : public runtime::NamedError {
  public:
    explicit LauncherException(QString what) : what_(std::move(what)) {}
    QString typeName() const override { return QStringLiteral("LauncherException"); }
    QString detail() const override { return what_; }

  private:
    QString what_;
};
}  // namespace

SystemLinkLauncher::SystemLinkLauncher(QString opener, runtime::Scheduler& scheduler)
    : opener_(std::move(opener)), scheduler_(scheduler) {}

QCoro::Task<bool> SystemLinkLauncher::open(QString target) {
    // Owned by the outcome's callbacks, so a process that outlives an abandoned wait is still reaped.
    auto process = std::make_shared<QProcess>();
    process->setProgram(opener_);
    // One argument, never through a shell: the link cannot become a command.
    process->setArguments({target});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    enum class Outcome { opened, refused, notStarted, late };
    runtime::SharedResult<Outcome> outcome;
    QObject::connect(process.get(), &QProcess::finished, process.get(),
                     runtime::guarded(runtime::area::lancador, u"o abridor terminou",
                                      [outcome](int code, QProcess::ExitStatus status) mutable {
                                          outcome.setValue(status == QProcess::NormalExit && code == 0
                                                               ? Outcome::opened
                                                               : Outcome::refused);
                                      }));
    QObject::connect(process.get(), &QProcess::errorOccurred, process.get(),
                     runtime::guarded(runtime::area::lancador, u"o abridor falhou",
                                      [outcome](QProcess::ProcessError error) mutable {
                                          if (error == QProcess::FailedToStart)
                                              outcome.setValue(Outcome::notStarted);
                                      }));
    runtime::TimerHandle limit =
        scheduler_.singleShot(kOpenerLimit, [outcome]() mutable { outcome.setValue(Outcome::late); });
    process->start();
    auto waiting = outcome.wait();
    const Outcome result = co_await waiting;
    limit.cancel();
    switch (result) {
        case Outcome::opened:
            co_return true;
        case Outcome::refused:
            co_return false;
        case Outcome::notStarted:
            throw LauncherException(QStringLiteral("the opener did not start"));
        case Outcome::late:
            process->kill();
            throw LauncherException(QStringLiteral("the opener did not finish"));
    }
    co_return false;
}

QCoro::Task<bool> SystemLinkLauncher::openLink(QUrl link) {
    try {
        auto opening = open(link.toString(QUrl::FullyEncoded));
        co_return co_await std::move(opening);
    } catch (...) {
        runtime::logRawLine(runtime::area::lancador.toString() + QStringLiteral(": o link não abriu (") +
                            runtime::errorKindName(std::current_exception()) + u')');
    }
    co_return false;
}

QCoro::Task<bool> SystemLinkLauncher::openFolder(QString path) {
    try {
        // A file URI, so a path with spaces or a leading "-" stays one path.
        auto opening = open(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
        co_return co_await std::move(opening);
    } catch (...) {
        runtime::logRawLine(runtime::area::lancador.toString() + QStringLiteral(": a pasta não abriu (") +
                            runtime::errorKindName(std::current_exception()) + u')');
    }
    co_return false;
}

LauncherLog::LauncherLog(QString filePath) : filePath_(std::move(filePath)) {}

void LauncherLog::appendLine(const QString& line) {
    ++lines_;
    // The log names what the app opened (the sign-in address with its state among them): only its owner
    // may read it, in a folder only its owner may enter.
    const QString folder = QFileInfo(filePath_).absolutePath();
    if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), 0700) != 0)
        throw std::runtime_error("launcher log: cannot make the log's folder");
    const int fd =
        ::open(QFile::encodeName(filePath_).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("launcher log: cannot open the log file");
    const QByteArray bytes = line.toUtf8() + '\n';
    // A log left by an older build may be readable by others.
    bool written = ::fchmod(fd, 0600) == 0;
    qsizetype done = 0;
    while (written && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            written = false;
        else
            done += n;
    }
    ::close(fd);
    if (!written) throw std::runtime_error("launcher log: cannot write the log file");
}

QCoro::Task<bool> LauncherLog::openLink(QUrl link) {
    // Fully encoded, so a space in the address cannot split the line the way a reader takes it apart.
    appendLine(QStringLiteral("url ") + link.toString(QUrl::FullyEncoded));
    co_return true;
}

QCoro::Task<bool> LauncherLog::openFolder(QString path) {
    appendLine(QStringLiteral("folder ") + path);
    co_return true;
}

}  // namespace pebbla::shell
