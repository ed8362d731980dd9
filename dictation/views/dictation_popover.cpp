/*
 * Shows one dictation session as a popover and turns its buttons and keys into session calls.
 * State flows one way: each change signal runs sync(), which reads the session afresh and shows,
 * hides or fills widgets that were all built once in the constructor. Commands go the other way as
 * detached tasks, and their effect comes back through the same signal. The result takes its own
 * path: attach() has to supply the open route and start the wait, and the first answer to arrive
 * closes that route.
 */
#include "dictation/views/dictation_popover.h"

#include "dictation/views/dictation_level_meter.h"
#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/input/vh_shortcuts.h"
#include "l10n/app_localizations.h"
#include "l10n/pebbla_core_localizations.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pebbla::dictation {

namespace Ty = brisquel::BqTypography;
using brisquel::BqPalette;

// The small mark in front of the status: a red dot while recording, a turning arc while transcribing.
class DictationStatusMark : public QWidget {
  public:
    enum class Kind { none, dot, spinner };
    explicit DictationStatusMark(QWidget* parent)
        : QWidget(parent), loop_(new brisquel::BqLoopingAnimation(this)) {
        setFixedSize(12, 12);
        connect(loop_, &brisquel::BqLoopingAnimation::ticked, this, [this] { update(); });
        brisquel::BqThemeHub::repaintOnChange(this);
        // Nothing turns until setKind() asks for the spinner.
        loop_->sync(false);
    }
    void setKind(Kind kind) {
        // sync() calls this on every session change, many of them during one recording, so an
        // unchanged kind returns early.
        if (kind == kind_) return;
        kind_ = kind;
        setVisible(kind != Kind::none);
        // The loop is wanted for the spinner alone; a dot or a hidden mark needs no ticking
        // repaints.
        loop_->sync(kind == Kind::spinner);
        update();
    }
    Kind kind() const { return kind_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const BqPalette palette = BqPalette::of(this);
        // The inset leaves room for the spinner's 2 px pen, which reaches 1 px beyond its path.
        // The 12 px widget gives a 10 px box, and the dot, inset once more, is 8 px wide.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (kind_ == Kind::dot) {
            p.setPen(Qt::NoPen);
            // A high-contrast palette keeps the dot in its own text colour; elsewhere it is recording red.
            p.setBrush(palette.highContrast ? palette.text.toQColor() : QColor(0xE5, 0x39, 0x35));
            p.drawEllipse(box.adjusted(1, 1, -1, -1));
        } else if (kind_ == Kind::spinner) {
            QPen pen(palette.icon.toQColor(), 2);
            pen.setCapStyle(Qt::RoundCap);
            p.setPen(pen);
            // QPainter counts angles in sixteenths of a degree, counterclockwise, so the minus
            // sign makes the arc turn clockwise. A loop value of 0.25 gives -1440, a quarter turn;
            // the 270 degree span leaves a quarter of the ring open.
            const int start = int(-loop_->value() * 360 * 16);
            p.drawArc(box, start, 270 * 16);
        }
    }

  private:
    brisquel::BqLoopingAnimation* loop_;
    Kind kind_ = Kind::none;
};

namespace {

// Takes a function instead of a finished style, so that font and colour can be worked out again
// from the label's place when the theme changes.
QLabel* styledLabel(QWidget* parent, std::function<brisquel::BqTextStyle(const QWidget*)> style, bool wrap) {
    auto* label = new QLabel(parent);
    // Plain text keeps QLabel from guessing that a text is markup, which matters for inserted text
    // such as the tool names.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    brisquel::BqThemeHub::restyleOnChange(label, [label, style = std::move(style)] {
        const brisquel::BqTextStyle s = style(label);
        label->setFont(s.font);
        // Changes one role in a copy of the palette and leaves the label's other colours as they
        // were.
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, s.color.toQColor());
        label->setPalette(p);
    });
    return label;
}

// An icon of the kit as a mark (not a control).
class IconMark : public QWidget {
  public:
    IconMark(brisquel::BqIcons icon, int size, QWidget* parent) : QWidget(parent), icon_(icon), size_(size) {
        setFixedSize(size, size);
        brisquel::BqThemeHub::repaintOnChange(this);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The icon is looked up at each paint, so a repaint after a theme change draws it for the
        // new theme.
        brisquel::BqIcon::sized(this, icon_, size_).paint(p, QRectF(rect()));
    }

  private:
    brisquel::BqIcons icon_;
    int size_;
};

// The switch has no default, so a compiler can warn when a new notice lacks its text. A value
// outside the enum falls through to an empty string.
QString noticeText(const QWidget* place, DictationNotice notice) {
    const auto& app = l10n::AppLocalizations::of(place);
    const auto& core = l10n::PebblaCoreLocalizations::of(place);
    switch (notice) {
        case DictationNotice::micDenied:
            return app.microphonePermissionDenied();
        case DictationNotice::micBlocked:
            // The Windows wording names its system; elsewhere the same refusal reads neutrally.
            return brisquel::BqScope::targetPlatformOf(place) == brisquel::BqTargetPlatform::windows
                       ? app.microphoneWindowsBlocked()
                       : app.microphoneBlocked();
        case DictationNotice::micNone:
            return app.microphoneNone();
        case DictationNotice::missingTools:
            return app.recorderToolsMissing();
        case DictationNotice::unsupported:
            return app.recordingUnsupported();
        case DictationNotice::nothingHeard:
            return app.dictationNothingRecorded();
        case DictationNotice::sttNotSupported:
            return app.dictationChooseModelHint();
        case DictationNotice::transcriptionFailed:
            return app.dictationTranscriptionFailed();
        case DictationNotice::noConnection:
            return core.dictationNoConnection();
        case DictationNotice::timedOut:
            return core.dictationTimedOut();
    }
    return {};
}

// Decides whether the "microphone unavailable" heading stands above the text; other notices show
// their text alone.
bool isMicrophoneNotice(DictationNotice notice) {
    return notice == DictationNotice::micDenied || notice == DictationNotice::micBlocked ||
           notice == DictationNotice::micNone;
}

// The parameters are taken by value because the coroutine outlives the call that starts it, and
// references could dangle after the first suspension.
QCoro::Task<void> awaitDelivery(QPointer<DictationPopover> popover,
                                runtime::SharedResult<std::optional<DictationResult>> result,
                                std::function<void(std::optional<DictationResult>)> deliver) {
    auto waiting = result.wait();
    std::optional<DictationResult> answer = co_await waiting;
    // The popover may have been destroyed during the wait, so it is checked after the wait and not
    // before.
    if (popover) deliver(std::move(answer));
}

}  // namespace

// Rounds down to whole seconds, and minutes do not roll over into hours: 65999 gives "1:05" and
// 3600000 gives "60:00". A negative time reads as "0:00".
QString elapsedText(int elapsedMs) {
    const int ms = std::max(0, elapsedMs);
    const int seconds = (ms / 1000) % 60;
    return QString::number(ms / 60000) + QLatin1Char(':') + QString::number(seconds).rightJustified(2, u'0');
}

// Used for both the retry button and the Enter key, so the two agree on when a new attempt is
// offered. A notice not listed here, such as micDenied, gets neither.
bool isRetryableNotice(DictationNotice notice) {
    switch (notice) {
        case DictationNotice::nothingHeard:
        case DictationNotice::transcriptionFailed:
        case DictationNotice::noConnection:
        case DictationNotice::timedOut:
        case DictationNotice::micBlocked:
            return true;
        default:
            return false;
    }
}

// The session must not be null: the connection and the first sync() at the end use it unchecked.
// An empty privacyPage is allowed and keeps the settings button hidden.
DictationPopover::DictationPopover(std::shared_ptr<DictationSession> session, QStringList missingTools,
                                   std::function<void(DictationNotice)> privacyPage, QWidget* parent)
    : QWidget(parent),
      session_(std::move(session)),
      missingTools_(std::move(missingTools)),
      privacyPage_(std::move(privacyPage)) {
    setObjectName(QStringLiteral("dictation-popover"));
    // The popover handles keys itself, so it has to be able to take the focus.
    setFocusPolicy(Qt::StrongFocus);
    const auto& app = l10n::AppLocalizations::of(this);
    const auto& kit = l10n::VarnholtLocalizations::of(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);

    title_ = styledLabel(
        this, [](const QWidget* w) { return Ty::heading16(w); }, false);
    title_->setText(app.dictateAction());
    column->addWidget(title_);
    hint_ = styledLabel(
        this, [](const QWidget* w) { return Ty::style(w, 13, 400, BqPalette::of(w).mutedText); }, true);
    hint_->setText(app.dictationSpeakHint());
    column->addWidget(hint_);

    statusRow_ = new QWidget(this);
    statusRow_->setObjectName(QStringLiteral("dictation-status"));
    // Fixed at the meter's height, so the row does not change height when the meter appears or
    // goes.
    statusRow_->setFixedHeight(DictationLevelMeterView::kHeight);
    auto* statusLine = new QHBoxLayout(statusRow_);
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(8);
    mark_ = new DictationStatusMark(statusRow_);
    statusLine->addWidget(mark_, 0, Qt::AlignVCenter);
    status_ = styledLabel(
        statusRow_, [](const QWidget* w) { return Ty::body14(w); }, false);
    statusLine->addWidget(status_, 1, Qt::AlignVCenter);
    meter_ = new DictationLevelMeter(statusRow_);
    statusLine->addWidget(meter_, 0, Qt::AlignVCenter);
    column->addWidget(statusRow_);

    notice_ = new QWidget(this);
    notice_->setObjectName(QStringLiteral("dictation-notice"));
    auto* noticeLine = new QHBoxLayout(notice_);
    noticeLine->setContentsMargins(0, 0, 0, 0);
    noticeLine->setSpacing(10);
    noticeLine->addWidget(new IconMark(brisquel::BqIcons::warning, 20, notice_), 0, Qt::AlignTop);
    auto* noticeTexts = new QVBoxLayout;
    noticeTexts->setSpacing(4);
    noticeHeading_ = styledLabel(
        notice_, [](const QWidget* w) { return Ty::strong14(w); }, true);
    noticeHeading_->setText(app.microphoneUnavailableTitle());
    noticeText_ = styledLabel(
        notice_, [](const QWidget* w) { return Ty::body14(w); }, true);
    noticeText_->setObjectName(QStringLiteral("dictation-notice-text"));
    noticeMissing_ = styledLabel(
        notice_, [](const QWidget* w) { return Ty::body14(w); }, true);
    noticeMissing_->setObjectName(QStringLiteral("dictation-notice-missing"));
    noticeTexts->addWidget(noticeHeading_);
    noticeTexts->addWidget(noticeText_);
    noticeTexts->addWidget(noticeMissing_);
    noticeLine->addLayout(noticeTexts, 1);
    column->addWidget(notice_);

    keysHint_ = styledLabel(
        this, [](const QWidget* w) { return Ty::style(w, 12, 400, BqPalette::of(w).mutedText); }, true);
    keysHint_->setText(app.dictationKeysHint());
    column->addWidget(keysHint_);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 4, 0, 0);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    // The button callbacks hold this guarded pointer, so one that runs after the popover is gone
    // does nothing.
    QPointer<DictationPopover> self(this);
    auto command = [self](void (DictationPopover::*run)()) {
        return [self, run] {
            if (self) (self.data()->*run)();
        };
    };
    cancelButton_ = new varnholt::VhButton(kit.cancel(), command(&DictationPopover::cancel),
                                           varnholt::VhButtonKind::secondary, this);
    cancelButton_->setObjectName(QStringLiteral("dictation-cancel"));
    // Starts without a label, since the wording depends on the notice; sync() sets it whenever the
    // button is shown. The click reads the notice again, because it may have changed or gone since
    // the last sync().
    settingsButton_ = new varnholt::VhButton(
        QString(),
        [self] {
            if (self && self->privacyPage_ && self->session_->notice())
                self->privacyPage_(*self->session_->notice());
        },
        varnholt::VhButtonKind::secondary, this);
    settingsButton_->setObjectName(QStringLiteral("dictation-settings"));
    retryButton_ = new varnholt::VhButton(app.dictationTryAgain(), command(&DictationPopover::retry),
                                          varnholt::VhButtonKind::primary, this);
    retryButton_->setObjectName(QStringLiteral("dictation-retry"));
    stopButton_ = new varnholt::VhButton(app.dictationStopAction(), command(&DictationPopover::stop),
                                         varnholt::VhButtonKind::primary, this);
    stopButton_->setIcon(brisquel::BqIcons::stop);
    stopButton_->setObjectName(QStringLiteral("dictation-stop"));
    for (auto* button : {cancelButton_, settingsButton_, retryButton_, stopButton_})
        buttons->addWidget(button);
    column->addLayout(buttons);

    // Passing this as the context ends the connection when the popover is destroyed. The session
    // is shared and may live longer, so the captured pointer relies on that.
    connect(session_.get(), &DictationSession::changed, this,
            runtime::guarded(runtime::area::ditado, u"popover do ditado", [this] { sync(); }));
    // No signal may have come yet, so the first state is filled in by hand, after all the widgets
    // sync() touches exist.
    sync();
}

DictationPopover::~DictationPopover() = default;

// The route is stored before the wait begins, because onDelivered() drops an answer that arrives
// while the route is not open.
void DictationPopover::attach(const brisquel::BqRoute& route) {
    route_ = route;
    waitForResult();
}

// Can outlive the popover: the task holds its own handle on the result and only a guarded pointer
// back here.
void DictationPopover::waitForResult() {
    QPointer<DictationPopover> self(this);
    runtime::startDetached(
        runtime::area::ditado, u"resultado do ditado",
        awaitDelivery(self, session_->result(), [self](std::optional<DictationResult> result) {
            if (self) self->onDelivered(std::move(result));
        }));
}

void DictationPopover::onDelivered(std::optional<DictationResult> result) {
    // Only the first answer counts, and one that arrives after the route was closed some other way
    // is dropped.
    if (delivered_ || !route_.isOpen()) return;
    // Set before closing, so that a further call made while the route closes is turned away.
    delivered_ = true;
    answer_ = std::move(result);
    // An empty answer closes the popover as well; whoever opened it then receives an empty
    // optional.
    route_.close(QVariant::fromValue(answer_));
}

// Sets every part from the session's present state, not from what changed, so it may run at any
// time and repeated calls do no harm.
void DictationPopover::sync() {
    const auto& app = l10n::AppLocalizations::of(this);
    const DictationPhase phase = session_->phase();
    // A notice counts only in the failed phase; in another phase it is ignored even if the session
    // still holds one.
    const std::optional<DictationNotice> notice =
        phase == DictationPhase::failed ? session_->notice() : std::nullopt;
    const bool recording = phase == DictationPhase::recording;

    QString status;
    DictationStatusMark::Kind mark = DictationStatusMark::Kind::none;
    if (!notice) {
        switch (phase) {
            case DictationPhase::starting:
                status = app.dictationOpeningMicrophone();
                break;
            case DictationPhase::recording:
                status = app.dictationRecordingStatus(elapsedText(session_->elapsedMs()));
                mark = DictationStatusMark::Kind::dot;
                break;
            case DictationPhase::transcribing:
                status = app.dictationTranscribing();
                mark = DictationStatusMark::Kind::spinner;
                break;
            // Neither phase has a status text, and the whole row is hidden for both below.
            case DictationPhase::finished:
            case DictationPhase::failed:
                break;
        }
    }
    statusRow_->setVisible(!notice && phase != DictationPhase::finished && phase != DictationPhase::failed);
    status_->setText(status);
    mark_->setKind(mark);
    meter_->setVisible(recording);
    // Outside recording the hidden meter keeps its last levels; they are replaced as soon as
    // recording is shown again.
    if (recording) meter_->setLevels(session_->levels());

    notice_->setVisible(notice.has_value());
    if (notice) {
        noticeHeading_->setVisible(isMicrophoneNotice(*notice));
        noticeText_->setText(noticeText(this, *notice));
        // Without names to list, the general text about missing tools stands alone.
        const bool listMissing = *notice == DictationNotice::missingTools && !missingTools_.isEmpty();
        noticeMissing_->setVisible(listMissing);
        if (listMissing)
            noticeMissing_->setText(app.recorderToolsMissingList(missingTools_.join(QStringLiteral(", "))));
    }
    keysHint_->setVisible(recording);

    // Only where the system has a microphone privacy page to open.
    const bool privacy = privacyPage_ && notice &&
                         (*notice == DictationNotice::micBlocked || *notice == DictationNotice::micDenied);
    // Needs both a callback and a refusal by the system. micNone does not count, as no permission
    // would bring a microphone.
    settingsButton_->setVisible(privacy);
    if (privacy)
        settingsButton_->setLabel(*notice == DictationNotice::micBlocked ? app.openPrivacySettings()
                                                                         : app.openSystemSettings());
    retryButton_->setVisible(notice && isRetryableNotice(*notice));
    stopButton_->setVisible(recording);
    // While the session reports that it is stopping, the button stays in place but cannot be
    // pressed a second time.
    stopButton_->setEnabled(!session_->stopping());
    // Marks the size hint as outdated before the host measures the popover again.
    updateGeometry();
    // Lines come and go with the phase: the popover takes its new height in place.
    if (route_.isOpen())
        if (auto* host = brisquel::BqOverlayHost::find(this)) host->relayout();
}

// Only maps a key to a command for the present phase and changes nothing. Both event() and
// keyPressEvent() ask it, so the keys claimed from the window are the keys acted on. Escape
// cancels in every phase; Enter stops a recording or retries a retryable failure, and otherwise
// gives none.
DictationPopover::Key DictationPopover::keyOf(const QKeyEvent& event) const {
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (event.key() == Qt::Key_Escape && mods == Qt::NoModifier) return Key::cancel;
    const auto shortcut = varnholt::VhPlatformShortcut::make(Qt::Key_D, true)
                              .forPlatform(brisquel::BqScope::targetPlatformOf(this));
    const DictationPhase phase = session_->phase();
    // Outside recording the shortcut has no command, but the two handlers still recognise it by a
    // test of their own and keep it from going further.
    if (shortcut.matches(event)) return phase == DictationPhase::recording ? Key::stop : Key::none;
    // Qt normally reports the keypad's Enter with KeypadModifier, so it is accepted with or
    // without that. Other modifiers, as in Shift+Enter, do not count.
    const bool enter =
        (event.key() == Qt::Key_Return && mods == Qt::NoModifier) ||
        (event.key() == Qt::Key_Enter && (mods == Qt::KeypadModifier || mods == Qt::NoModifier));
    if (!enter) return Key::none;
    if (phase == DictationPhase::recording) return Key::stop;
    // The same condition that shows the retry button in sync().
    if (phase == DictationPhase::failed && session_->notice() && isRetryableNotice(*session_->notice()))
        return Key::retry;
    return Key::none;
}

bool DictationPopover::event(QEvent* event) {
    // The window's own shortcuts (the dictation toggle among them) must not take the popover's keys.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto shortcut = varnholt::VhPlatformShortcut::make(Qt::Key_D, true)
                                  .forPlatform(brisquel::BqScope::targetPlatformOf(this));
        // Qt sends this event before it tries shortcuts; accepting it makes the key arrive as an
        // ordinary key press instead. The shortcut is claimed even without a command: pressed
        // while transcribing, it must do nothing here and not reach the window's own toggle.
        if (keyOf(*key) != Key::none || shortcut.matches(*key)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void DictationPopover::keyPressEvent(QKeyEvent* event) {
    const Key key = keyOf(*event);
    const auto shortcut = varnholt::VhPlatformShortcut::make(Qt::Key_D, true)
                              .forPlatform(brisquel::BqScope::targetPlatformOf(this));
    // Keys that mean nothing here go to the base class, which leaves them to the parent widgets.
    if (key == Key::none && !shortcut.matches(*event)) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Also reached by the shortcut with no command: the press is swallowed and runKey() does
    // nothing.
    event->accept();
    runtime::runGuarded(runtime::area::ditado, u"tecla do popover", [&] { runKey(key); });
}

void DictationPopover::runKey(Key key) {
    switch (key) {
        case Key::cancel:
            cancel();
            break;
        case Key::stop:
            stop();
            break;
        case Key::retry:
            retry();
            break;
        case Key::none:
            break;
    }
}

// Has no phase check, unlike stop() and retry(). It does not close the popover either; that is
// left to onDelivered() when the session's result arrives.
void DictationPopover::cancel() {
    runtime::startDetached(runtime::area::ditado, u"cancelar o ditado", session_->cancel());
}

void DictationPopover::stop() {
    // The phase is checked at the moment of the call, because a click or key press can come after
    // the recording has already ended.
    if (session_->phase() != DictationPhase::recording) return;
    runtime::startDetached(runtime::area::ditado, u"parar o ditado", session_->stopAndTranscribe());
}

// Starts the same session again, and only from the failed phase. No second wait is begun, since
// the one from attach() is still running as long as no result has come.
void DictationPopover::retry() {
    if (session_->phase() != DictationPhase::failed) return;
    runtime::startDetached(runtime::area::ditado, u"repetir o ditado", session_->start());
}

}  // namespace pebbla::dictation
