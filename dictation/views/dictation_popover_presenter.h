#pragma once

#include "dictation/editor_dictation.h"
#include "kits/brisquel/overlays/bq_overlay.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>

namespace pebbla::dictation {

// Where the popover hangs in a window: below the editor's dictate button, else its more button, else
// the editor itself, else the window.
QWidget* dictationPopoverAnchor(QWidget* window);

// The provider problem dialog over `context`'s window: nothing for the kinds the popover already told
// (cancelled answers true, the others false); for a key, limit or missing-provider problem a dialog whose
// action runs `openSettings`. Answers whether it handled the kind.
QCoro::Task<bool> showProviderProblem(QWidget* context, AiClientErrorKind kind,
                                      std::function<void()> openSettings);

// The popover and the provider problem dialog in the window the user works in.
class DictationPopoverPresenter final : public DictationPopoverPort {
  public:
    using WindowFinder = std::function<QWidget*()>;
    // Without a finder: the active window, else the first visible top-level widget.
    explicit DictationPopoverPresenter(WindowFinder window = {});

    QCoro::Task<std::optional<DictationResult>> show(
        std::shared_ptr<DictationSession> session, QStringList missingTools,
        std::function<void(DictationNotice)> privacyPage) override;
    QCoro::Task<void> showProviderProblem(AiClientErrorKind kind,
                                          std::function<void()> openSettings) override;

    // The popover's route while one is open.
    brisquel::BqRoute currentRoute() const { return route_; }

  private:
    QWidget* window() const;

    WindowFinder window_;
    brisquel::BqRoute route_;
};

}  // namespace pebbla::dictation
