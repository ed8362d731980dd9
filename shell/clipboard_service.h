#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace pebbla::shell {

// Plain text on the clipboard.
class ClipboardService {
  public:
    virtual ~ClipboardService() = default;
    virtual QCoro::Task<void> setText(QString text) = 0;
    virtual QCoro::Task<std::optional<QString>> text() = 0;
};

// The desktop's clipboard.
class SystemClipboard final : public ClipboardService {
  public:
    QCoro::Task<void> setText(QString text) override;
    QCoro::Task<std::optional<QString>> text() override;
};

// Developer builds: the clipboard is a file ("clipboard.txt" in the developer data folder), so an
// automated run neither reads nor overwrites the user's clipboard.
class FileClipboard final : public ClipboardService {
  public:
    explicit FileClipboard(QString filePath) : filePath_(std::move(filePath)) {}
    // Throws std::runtime_error when the file cannot be written.
    QCoro::Task<void> setText(QString text) override;
    QCoro::Task<std::optional<QString>> text() override;

  private:
    QString filePath_;
};

}  // namespace pebbla::shell
