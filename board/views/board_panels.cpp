/*
 * Builds the board pane's status strip, its panel for a board without notes and its panel for a
 * selection. They share one pattern: state goes into a builder function that returns a plain
 * model, the model is compared with the last one shown, and only a difference replaces the child
 * widgets. The strip and the selection panel repeat this when the board, its selection or the
 * command port signals a change, while the empty panel does so from its setters. Since children
 * are replaced rather than updated, a pointer to one should not be kept across a change.
 */
#include "board/views/board_panels.h"

#include "board/views/note_card_painter.h"
#include "board/views/view_parts.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/panels/vh_panels.h"
#include "l10n/app_localizations.h"
#include "l10n/kestrune_sync_localizations.h"
#include "platform/runtime/boundary.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pebbla::board {

namespace Ty = brisquel::BqTypography;
using brisquel::BqPalette;

// ---- status strip ----

BoardStatusStrip::BoardStatusStrip(BoardController& board, NoteCommandPort& commands, QWidget* parent)
    : QWidget(parent), board_(board), commands_(commands) {
    setObjectName(QStringLiteral("mural-status"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // One slot serves all three signals because sync reads the whole state again, so it does not
    // matter which of them fired or in what order.
    auto resync = runtime::guarded(runtime::area::mural, u"barra de estado", [this] { sync(); });
    connect(&board_, &BoardController::changed, this, resync);
    connect(&board_.selection(), &SelectionSet::changed, this, resync);
    connect(&commands_, &NoteCommandPort::changed, this, resync);
    sync();
}

void BoardStatusStrip::setSignedIn(bool signedIn) {
    signedIn_ = signedIn;
    sync();
}

void BoardStatusStrip::setFirstDownload(bool running) {
    firstDownload_ = running;
    sync();
}

void BoardStatusStrip::sync() {
    // The download flag counts only together with the account, but firstDownload_ itself is kept
    // on sign-out. With the flag still true, a later setSignedIn(true) passes true here again.
    model_ = buildStatusStrip(board_, commands_.state(), signedIn_, signedIn_ && firstDownload_,
                              l10n::AppLocalizations::of(this));
    // shown_ is empty until the first pass, so the constructor's sync always gets past this test
    // and creates the bar.
    if (shown_ && *shown_ == model_) return;
    shown_ = model_;
    // The kit's bar has no emphasis of its own; the emphasised items are the changing ones a screen
    // reader should announce (progress, the selection count, the first download).
    auto items = [](const std::vector<StatusItem>& from) {
        std::vector<varnholt::VhStatusItem> out;
        for (const StatusItem& item : from) out.push_back({item.text, item.emphasised});
        return out;
    };
    clearLayout(this);
    // A differing model gives bar_ a new object, so callers should ask bar() again after a sync.
    bar_ = new varnholt::VhStatusBar(items(model_.left), items(model_.right), this);
    layout()->addWidget(bar_);
}

// ---- empty board ----

EmptyBoardPanel::EmptyBoardPanel(std::function<void()> newNote, QWidget* parent)
    : QWidget(parent), newNote_(std::move(newNote)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void EmptyBoardPanel::setAccount(bool signedIn, std::function<void()> signIn) {
    input_.signedIn = signedIn;
    // signIn_ must be settled before canSignIn is derived from it. Signed out without a callback,
    // as in setAccount(false, nullptr), leaves canSignIn false, and signing in drops any earlier
    // callback.
    signIn_ = signedIn ? nullptr : std::move(signIn);
    input_.canSignIn = static_cast<bool>(signIn_);
    // Signing out ends the first download.
    if (!signedIn) input_.firstDownload = false;
    rebuild();
}

void EmptyBoardPanel::setFirstDownload(bool running) {
    // A download reported while signed out is stored as false, and signing in later does not bring
    // it back.
    input_.firstDownload = running && input_.signedIn;
    rebuild();
}

void EmptyBoardPanel::rebuild() {
    model_ =
        buildEmptyBoard(input_, l10n::AppLocalizations::of(this), l10n::KestruneSyncLocalizations::of(this));
    if (shown_ && *shown_ == model_) return;
    shown_ = model_;
    // The object name follows the model's key, so a lookup by name depends on the state now shown.
    setObjectName(model_.key);
    clearLayout(this);
    std::vector<QWidget*> buttons;
    for (const EmptyStateButton& button : model_.buttons) {
        // The key decides what a button does: this one runs the sign-in callback and any other key
        // runs newNote_.
        const bool signIn = button.key == QStringLiteral("empty-sign-in");
        QPointer<EmptyBoardPanel> self(this);
        auto action = [self, signIn] {
            if (!self) return;
            // The callback is looked up at the click, not when the button is built. setAccount may
            // replace signIn_ while the model stays equal, and then no rebuild would refresh a
            // captured copy.
            const auto& run = signIn ? self->signIn_ : self->newNote_;
            if (run) run();
        };
        buttons.push_back(keyedButton(
            button.label, button.key,
            button.primary ? varnholt::VhButtonKind::primary : varnholt::VhButtonKind::secondary, action));
    }
    auto* view =
        new varnholt::EmptyStateView(model_.title, model_.message, iconOf(model_.icon), buttons, this);
    if (model_.liveRegion) {
        // The property is set before the event goes out, so whoever handles the event already
        // finds the view marked as live.
        view->setProperty("vhLiveRegion", true);
        QAccessibleEvent event(view, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    layout()->addWidget(view);
}

// ---- selection summary ----

namespace {

// One colour of the selection: a 16 px dot in the colour's shade, spoken by its name.
class ColourDot final : public QWidget {
  public:
    ColourDot(PostItColor colour, QString label, QWidget* parent) : QWidget(parent), colour_(colour) {
        setFixedSize(16, 16);
        setAccessibleName(label);
        // paintEvent reads theme and palette afresh each time, so a repaint is enough to follow a
        // theme change.
        brisquel::BqThemeHub::repaintOnChange(this);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const brisquel::BqTheme* theme = brisquel::BqScope::findTheme(this);
        const BqPalette palette = BqPalette::of(this);
        // Without a theme above the widget the light shades apply, and a colour without a shade is
        // filled with the card colour below.
        const auto shade = noteShade(colour_, theme ? theme->brightness : brisquel::BqBrightness::light);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen((palette.highContrast ? palette.text : palette.swatchBorder).toQColor(), 1));
        p.setBrush(shade.value_or(palette.card).toQColor());
        // The half-pixel inset keeps the 1 px outline inside the widget: the 16 px square becomes
        // 0.5 to 15.5, and the pen covers 0 to 16.
        p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

  private:
    PostItColor colour_;
};

// The switch has no default, so a compiler that checks enum switches can point out a command added
// without an icon. The return after it serves values outside the enumerators.
brisquel::BqIcons commandIcon(NoteCommand command) {
    switch (command) {
        case NoteCommand::restore:
            return brisquel::BqIcons::restore;
        case NoteCommand::deleteForever:
        case NoteCommand::moveToTrash:
            return brisquel::BqIcons::trashCan;
        case NoteCommand::copyText:
            return brisquel::BqIcons::copy;
        case NoteCommand::changeColour:
            return brisquel::BqIcons::palette;
        case NoteCommand::editTags:
            return brisquel::BqIcons::tags;
        case NoteCommand::togglePin:
            return brisquel::BqIcons::pin;
        case NoteCommand::togglePrivate:
            return brisquel::BqIcons::lock;
    }
    return brisquel::BqIcons::copy;
}

// Dots in lines, wrapping when the width runs out.
class DotFlow final : public QWidget {
  public:
    explicit DotFlow(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Adding does not place the dot; positions are set in resizeEvent, so dots belong in here
    // before the flow is laid out.
    void add(QWidget* dot) {
        dot->setParent(this);
        dots_.push_back(dot);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // A dot takes 24 px, 16 plus a gap of 8, and the last in a line needs no gap, hence the
        // added 8. A width of 64 gives 72 / 24 = 3 dots. The minimum of 1 avoids dividing by zero
        // at small widths.
        const int perLine = std::max(1, (width + 8) / 24);
        // Rounds up: 7 dots at 3 per line give 9 / 3 = 3 lines, which are 3 * 24 - 8 = 64 px high.
        // No dots give no lines and a height of 0.
        const int lines = (int(dots_.size()) + perLine - 1) / perLine;
        return lines == 0 ? 0 : lines * 24 - 8;
    }
    QSize sizeHint() const override {
        // Asks for room for a single line: 5 dots want 120 px by 16 px.
        return {int(dots_.size()) * 24, heightForWidth(int(dots_.size()) * 24)};
    }

  protected:
    void resizeEvent(QResizeEvent*) override {
        const int perLine = std::max(1, (width() + 8) / 24);
        for (std::size_t i = 0; i < dots_.size(); ++i)
            dots_[i]->move(int(i % std::size_t(perLine)) * 24, int(i / std::size_t(perLine)) * 24);
    }

  private:
    std::vector<QWidget*> dots_;
};

}  // namespace

SelectionSummaryPanel::SelectionSummaryPanel(BoardController& board, NoteCommandPort& commands,
                                             QWidget* parent)
    : QWidget(parent), board_(board), commands_(commands) {
    setObjectName(QStringLiteral("selection-summary"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The panel's buttons take the focus; the frame that scrolls them is no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The body follows the viewport's width, which gives the labels and dots a width to wrap at,
    // as there is no horizontal scroll bar.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    varnholt::applyKitScrollBehaviour(scroll);
    body_ = new QWidget(scroll);
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    scroll->setWidget(body_);
    outer->addWidget(scroll);
    brisquel::BqThemeHub::restyleOnChange(this, [this, scroll] {
        QPalette p = palette();
        p.setColor(QPalette::Window, BqPalette::of(this).background.toQColor());
        // The panel, the viewport and the body lie on top of each other, so all three get the same
        // background.
        for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(scroll->viewport()), body_}) {
            w->setAutoFillBackground(true);
            w->setPalette(p);
        }
    });
    auto resync = runtime::guarded(runtime::area::mural, u"resumo da seleção", [this] { sync(); });
    connect(&board_, &BoardController::changed, this, resync);
    connect(&board_.selection(), &SelectionSet::changed, this, resync);
    connect(&commands_, &NoteCommandPort::changed, this, resync);
    sync();
}

void SelectionSummaryPanel::sync() {
    model_ = buildSelectionSummary(board_, commands_.state(), l10n::AppLocalizations::of(this));
    if (shown_ && *shown_ == model_) return;
    // Must be worked out before shown_ is overwritten, since afterwards the model would be
    // compared with its own copy and never differ.
    const bool headingChanged = !shown_ || shown_->heading != model_.heading;
    shown_ = model_;
    clearLayout(body_);
    // The cast relies on the constructor having given body_ a QVBoxLayout, and on clearLayout
    // emptying that layout without removing it.
    auto* column = static_cast<QVBoxLayout*>(body_->layout());
    QLabel* heading = themedLabel(
        model_.heading, body_, [](const QWidget* w) { return Ty::title20(w); }, true);
    heading->setObjectName(QStringLiteral("selection-heading"));
    heading->setProperty("vhLiveRegion", true);
    column->addWidget(heading);
    // The heading label is new after each rebuild, but it is announced only when its text differs.
    // A rebuild that merely enables a button stays silent.
    if (headingChanged) {
        QAccessibleEvent event(heading, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
    if (!model_.dots.empty()) {
        auto* dots = new DotFlow(body_);
        for (const SummaryDot& dot : model_.dots) dots->add(new ColourDot(dot.color, dot.label, dots));
        column->addWidget(dots);
    }
    if (model_.privateLine) {
        column->addWidget(themedLabel(
            *model_.privateLine, body_,
            [](const QWidget* w) { return Ty::style(w, 14, 400, BqPalette::of(w).mutedText); }, true));
    }
    column->addSpacing(4);
    QPointer<SelectionSummaryPanel> self(this);
    for (const SummaryButton& button : model_.buttons) {
        // Copied for the lambda, because button refers into model_, which the next sync replaces.
        const NoteCommand command = button.command;
        // Stays empty for a disabled command, so its button is still listed but has nothing to
        // run.
        std::function<void()> action;
        if (button.enabled) {
            action = [self, command] {
                if (self) self->commands_.run(command, self);
            };
        }
        auto* control =
            new varnholt::VhButton(button.label, action, varnholt::VhButtonKind::secondary, body_);
        control->setIcon(commandIcon(command));
        column->addWidget(control, 0, Qt::AlignLeft);
    }
    column->addSpacing(4);
    auto* clear = keyedButton(
        model_.clearLabel, QStringLiteral("selection-clear"), varnholt::VhButtonKind::text,
        [self] {
            if (!self) return;
            self->board_.selection().clear();
            self->board_.clearFocus();
        },
        body_);
    column->addWidget(clear, 0, Qt::AlignLeft);
    // Takes up the spare height so that the rows stay together at the top. It is added again on
    // each rebuild because it is part of the cleared layout.
    column->addStretch(1);
}

}  // namespace pebbla::board
