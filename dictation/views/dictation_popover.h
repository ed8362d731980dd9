#pragma once

#include "dictation/dictation_session.h"
#include "kits/brisquel/overlays/bq_overlay.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace pebbla::varnholt {
class VhButton;
}

namespace pebbla::dictation {

class DictationLevelMeter;
class DictationStatusMark;

// Minutes (not padded), a colon and two-digit seconds: 0:07, 1:05, 12:30.
QString elapsedText(int elapsedMs);
// The failed-phase notices that offer "Try again".
bool isRetryableNotice(DictationNotice notice);

// The popover's content while a dictation runs: it only shows the session and sends it commands.
// Every session change resyncs it; the first delivered result closes its route with that result.
class DictationPopover : public QWidget {
    Q_OBJECT
  public:
    DictationPopover(std::shared_ptr<DictationSession> session, QStringList missingTools,
                     std::function<void(DictationNotice)> privacyPage, QWidget* parent = nullptr);
    ~DictationPopover() override;

    // The route the content lies in: the delivered result closes it (once).
    void attach(const brisquel::BqRoute& route);
    // The result it closed its route with (none until then, or when cancelled).
    const std::optional<DictationResult>& answer() const { return answer_; }
    bool delivered() const { return delivered_; }

    void sync();

    DictationLevelMeter* meter() const { return meter_; }
    QLabel* statusLabel() const { return status_; }

  protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Which of the popover's keys this press is, if any.
    enum class Key { none, cancel, stop, retry };
    Key keyOf(const QKeyEvent& event) const;
    void runKey(Key key);
    void cancel();
    void stop();
    void retry();
    void waitForResult();
    void onDelivered(std::optional<DictationResult> result);

    std::shared_ptr<DictationSession> session_;
    QStringList missingTools_;
    std::function<void(DictationNotice)> privacyPage_;
    brisquel::BqRoute route_;
    std::optional<DictationResult> answer_;
    bool delivered_ = false;

    QLabel* title_ = nullptr;
    QLabel* hint_ = nullptr;
    QWidget* statusRow_ = nullptr;
    DictationStatusMark* mark_ = nullptr;
    QLabel* status_ = nullptr;
    DictationLevelMeter* meter_ = nullptr;
    QWidget* notice_ = nullptr;
    QLabel* noticeHeading_ = nullptr;
    QLabel* noticeText_ = nullptr;
    QLabel* noticeMissing_ = nullptr;
    QLabel* keysHint_ = nullptr;
    varnholt::VhButton* cancelButton_ = nullptr;
    varnholt::VhButton* settingsButton_ = nullptr;
    varnholt::VhButton* retryButton_ = nullptr;
    varnholt::VhButton* stopButton_ = nullptr;
};

}  // namespace pebbla::dictation

Q_DECLARE_METATYPE(std::optional<pebbla::dictation::DictationResult>)
