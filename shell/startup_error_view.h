#pragma once

#include <QWidget>

#include <functional>

namespace pebbla::varnholt {
class VhButton;
class EmptyStateView;
}  // namespace pebbla::varnholt

namespace pebbla::shell {

// Why the board could not be prepared: the file could not be reached for now (a folder or a lock in the
// way), or it is not a database or is damaged, which no retry mends.
enum class StartupErrorKind { unavailable, damaged };

// What the window shows when the board could not be prepared: a warning notice that nothing was lost,
// "Try again" while a retry can help, and a way to look at the database file in its folder. Fills the
// window with the palette's background, so no half-drawn window shows behind it.
class StartupErrorView : public QWidget {
    Q_OBJECT
  public:
    static inline const QString kShowDataFolderKey = QStringLiteral("error-show-data-folder");
    static inline const QString kRetryKey = QStringLiteral("error-try-again");

    StartupErrorView(std::function<void()> retry, std::function<void()> showDataFolder,
                     StartupErrorKind kind = StartupErrorKind::unavailable, QWidget* parent = nullptr);

    StartupErrorKind kind() const { return kind_; }
    // None for a damaged file.
    varnholt::VhButton* retryButton() const { return retry_; }
    varnholt::VhButton* showDataFolderButton() const { return showFolder_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void build();

    std::function<void()> onRetry_;
    std::function<void()> onShowDataFolder_;
    StartupErrorKind kind_;
    varnholt::EmptyStateView* notice_ = nullptr;
    varnholt::VhButton* retry_ = nullptr;
    varnholt::VhButton* showFolder_ = nullptr;
};

// What the window shows while the board is prepared: the bare background, so the first frame already
// has the theme's colour and nothing flickers in for the fraction of a second the preparation takes.
class StartupPlaceholderView : public QWidget {
    Q_OBJECT
  public:
    explicit StartupPlaceholderView(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The ready screen until the home window exists: the background with the app's name in the middle.
class PlaceholderHomeView : public QWidget {
    Q_OBJECT
  public:
    static inline const QString kKey = QStringLiteral("home-placeholder");
    explicit PlaceholderHomeView(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace pebbla::shell
