/*
 * Builds a settings screen from a modal dialog surface, a section list beside a scrolled page, and
 * rows that pair a label with a control. VhSettingsLayout is driven by an Options value: rebuild
 * compares it with the previous one, reuses list entries by section id, and swaps the body and
 * footer widgets when they differ. Pressing an entry does not switch the page by itself; it calls
 * onSelect, and the page changes when setOptions arrives with a new currentId. Arrow keys, Home
 * and End go through an event filter on the entries and move the focus without selecting.
 * SettingsField works out its height and its child positions in one shared function.
 */
#include "kits/varnholt/panes/vh_settings_layout.h"

#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/overlays/vh_popover.h"
#include "kits/varnholt/vh_motion.h"
#include "kits/varnholt/vh_paint.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace pebbla::varnholt {

using brisquel::BqColor;
using brisquel::BqPalette;
namespace Ty = brisquel::BqTypography;

namespace {

void styleLabel(QLabel* label, const brisquel::BqTextStyle& style) {
    label->setFont(style.font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, style.color.toQColor());
    label->setPalette(p);
}

QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    // Without this a label guesses the format, and text that looks like markup would be rendered
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QScrollArea* plainScroll(QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An unfilled viewport lets what the parent paints, such as the list column's card colour,
    // show behind the content.
    scroll->viewport()->setAutoFillBackground(false);
    // The entries and the content take the focus, not the scroll views around them.
    scroll->setFocusPolicy(Qt::NoFocus);
    return scroll;
}

BqColor dividerColour(const BqPalette& palette) {
    return palette.highContrast ? palette.dividerStrong : palette.divider;
}

}  // namespace

// --- dialog ---

VhSettingsDialog::VhSettingsDialog(QString title, BodyBuilder body, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settings-dialog"));
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The builder may be empty or return null; the dialog is then an empty frame.
    if (body) body_ = body(this);
    if (body_) layout->addWidget(body_);
    brisquel::BqThemeHub::repaintOnChange(this);
}

QSize VhSettingsDialog::sizeFor(const QSize& screen) {
    // Leaves 48 pixels of the screen free in each direction, up to the dialog's full size. A
    // screen 600 wide allows at most 552, and one 40 wide gives 0 instead of a negative size.
    return {std::min(kWidth, std::max(0, screen.width() - 48)),
            std::min(kHeight, std::max(0, screen.height() - 48))};
}

QSize VhSettingsDialog::sizeHint() const {
    const QWidget* top = window();
    return sizeFor(top ? top->size() : QSize(kWidth + 48, kHeight + 48));
}

void VhSettingsDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintVhDialogFrame(p, this);
}

void VhSettingsDialog::keyPressEvent(QKeyEvent* event) {
    // Escape with a modifier held is not a dismissal and takes the default path below.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        // A local copy keeps the route usable during dismiss(), even if that destroys this dialog
        // and its route_.
        brisquel::BqRoute route = route_;
        if (route.isOpen()) route.dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VhSettingsDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The focus is requested for the first showing only, so hiding and showing the dialog again
    // does not move it.
    if (focusAsked_) return;
    focusAsked_ = true;
    // After the first frame, unless something inside already took the focus.
    QPointer<VhSettingsDialog> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            // isAncestorOf does not count the dialog itself, so its own focus needs the separate
            // check.
            if (self && self->isVisible() && !self->isAncestorOf(QApplication::focusWidget()) &&
                !self->hasFocus())
                self->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

brisquel::BqRoute pushVhSettingsDialog(QWidget* context, QString title, VhSettingsDialog::BodyBuilder body) {
    // The builder holds context as a bare pointer, so context must be alive whenever the route
    // runs it.
    brisquel::BqRoute route = pushVhModalRoute(
        context,
        [title, body, context](const brisquel::BqRoute& route) -> QWidget* {
            auto* dialog = new VhSettingsDialog(title, body);
            dialog->setRoute(route);
            // The size is taken from the context's window when the builder runs, and fixed from
            // then on.
            dialog->setFixedSize(VhSettingsDialog::sizeFor(context->window()->size()));
            return dialog;
        },
        false);
    // The route may come back closed, and then there is no content to present.
    if (route.isOpen()) presentVhDialogSurface(route.content(), context);
    return route;
}

// --- entry ---

VhSettingsEntry::VhSettingsEntry(QWidget* parent) : VhInteractive(parent), fill_(new VhFillAnimation(this)) {
    setFocusOnPress(true);
    setFixedHeight(32);
    brisquel::BqThemeHub::repaintOnChange(this);
}

// Applies a section to a new or a reused entry, so it must also undo whatever an earlier section
// left behind: the press handler, the description and the tooltip hint.
void VhSettingsEntry::configure(const VhSettingsSection& section, bool current, std::function<void()> press) {
    section_ = section;
    setSemanticLabel(section.label);
    setSelected(current);
    // A disabled section gets an empty handler, so pressing it selects nothing.
    setOnPressed(section.enabled ? std::move(press) : std::function<void()>());
    const bool withReason = !section.enabled && section.disabledReason;
    setAccessibleDescription(withReason ? *section.disabledReason : QString());
    // Three cases: a reason without a hint creates one, a reason with a hint updates its text, and
    // no reason removes a hint left from before.
    if (withReason && !hint_) {
        hint_ = new TooltipHint(this, *section.disabledReason);
    } else if (withReason) {
        hint_->setMessage(*section.disabledReason);
    } else if (hint_) {
        delete hint_;
        hint_ = nullptr;
    }
    update();
}

void VhSettingsEntry::paintInteractive(QPainter& painter, VhInteractionStates states) {
    const BqPalette palette = BqPalette::of(this);
    const QRectF box(rect());
    BqColor target = BqColor::transparent();
    // Selection wins over hover, and a disabled entry shows no hover fill.
    if (isSelected()) {
        target = palette.selectionTint();
    } else if (states.testFlag(VhInteractionState::hovered) && section_.enabled) {
        target = palette.hoverOverlay();
    }
    vhpaint::fillRounded(painter, box, 6, fill_->track(target));
    // x is the running left edge. With an icon the text starts at 8 + 16 + 8 = 32, so an entry 204
    // wide leaves 204 - 8 - 32 = 164 for the label; without one it starts at 8.
    double x = 8;
    const BqColor muted = palette.mutedText;
    if (section_.icon) {
        brisquel::BqIcon::sized(this, *section_.icon, 16, section_.enabled ? palette.icon : muted)
            .paint(painter, QRectF(x, (height() - 16) / 2.0, 16, 16));
        x += 16 + 8;
    }
    brisquel::BqTextStyle style = isSelected() ? Ty::strong14(this) : Ty::body14(this);
    if (!section_.enabled) style.color = muted;
    vhpaint::text(painter, QRectF(x, 0, width() - 8 - x, height()), section_.label, style);
    if (states.testFlag(VhInteractionState::focused)) vhpaint::focusRing(painter, this, box, 6);
}

// --- layout ---

VhSettingsLayout::VhSettingsLayout(Options options, QWidget* parent)
    : QWidget(parent),
      scrollAnimation_(new brisquel::BqAnimationController(kControlFillDuration, 1.0, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Left: the titled list on the card colour.
    auto* left = new QWidget(this);
    left->setObjectName(QStringLiteral("settings-list-column"));
    // paintEvent draws the card background and the divider from the same 220 and 1 pixel widths,
    // so the numbers must change together.
    left->setFixedWidth(220);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    listTitle_ = plainLabel(left);
    listTitle_->setContentsMargins(16, 16, 16, 12);
    listTitle_->setAccessibleDescription(QStringLiteral("heading"));
    leftColumn->addWidget(listTitle_);
    listScroll_ = plainScroll(left);
    list_ = new QWidget;
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(8, 0, 8, 8);
    listLayout_->setSpacing(2);
    // Takes up the spare height so that entries stay at the top. rebuild inserts them by index
    // from 0, which keeps this stretch last.
    listLayout_->addStretch(1);
    listScroll_->setWidget(list_);
    // The scroll area fills its content by default; the column's card colour must show through.
    list_->setAutoFillBackground(false);
    leftColumn->addWidget(listScroll_, 1);
    row->addWidget(left);
    row->addSpacing(1);  // the divider, painted

    // Right: header, body, footer.
    column_ = new QWidget(this);
    auto* rightColumn = new QVBoxLayout(column_);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    auto* header = new QWidget(column_);
    header->setMinimumHeight(28);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(24, 16, 12, 8);
    title_ = plainLabel(header);
    title_->setWordWrap(true);
    title_->setAccessibleDescription(QStringLiteral("heading"));
    // Ignoring the title's preferred width stops a long label from widening the column; it wraps
    // within the width it is given.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    headerRow->addWidget(title_, 1);
    close_ = new VhIconButton(brisquel::BqIcons::close, l10n::VarnholtLocalizations::of(this).close(),
                              nullptr, 28, header);
    headerRow->addWidget(close_, 0, Qt::AlignTop);
    rightColumn->addWidget(header);
    bodyScroll_ = plainScroll(column_);
    rightColumn->addWidget(bodyScroll_, 1);
    footerHolder_ = new QWidget(column_);
    auto* footerRow = new QHBoxLayout(footerHolder_);
    // The divider from paintEvent takes the first of the 13 pixels at the top, which leaves 12, as
    // at the bottom.
    footerRow->setContentsMargins(24, 13, 24, 12);
    footerRow->addStretch(1);
    rightColumn->addWidget(footerHolder_);
    row->addWidget(column_, 1);

    // t moves the bar along the line from scrollFrom_ to scrollTo_: from 40 to 100, t = 0.5 gives
    // 70.
    connect(scrollAnimation_, &brisquel::BqAnimationController::valueChanged, this,
            runtime::guarded(runtime::area::varnholt, u"settings scroll", [this](double t) {
                listScroll_->verticalScrollBar()->setValue(
                    int(std::lround(scrollFrom_ + (scrollTo_ - scrollFrom_) * t)));
            }));
    brisquel::BqThemeHub::restyleOnChange(this, [this] {
        styleLabel(listTitle_, Ty::strong15(this));
        styleLabel(title_, Ty::heading17(this));
    });
    brisquel::BqThemeHub::repaintOnChange(this);
    // Last, because rebuild fills in the labels, scroll areas and holders created above.
    rebuild(std::move(options));
}

void VhSettingsLayout::setOptions(Options options) {
    rebuild(std::move(options));
}

// Returns null for an id that has no entry.
VhSettingsEntry* VhSettingsLayout::entry(const QString& id) const {
    return entries_.value(id);
}

// Brings the widgets in line with new options in a fixed order: drop stale entries, choose the Tab
// stop, update and reorder the entries, then replace the body and footer. It takes over the body
// and footer it is given: one replaced by a different pointer is deleted here.
void VhSettingsLayout::rebuild(Options options) {
    // A new current id counts as a new page even with the same body widget, so the body is wrapped
    // again and scrolled to the top.
    const bool newBody = options.body != options_.body || options.currentId != options_.currentId;
    // The old pointers are saved now because the move below overwrites options_.
    QWidget* oldBody = options_.body;
    QWidget* oldFooter = options_.footer;
    options_ = std::move(options);

    // Entries of sections that are gone are removed for good; an id that comes back gets a new one.
    QSet<QString> ids;
    for (const VhSettingsSection& s : options_.sections) ids.insert(s.id);
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!ids.contains(it.key())) {
            // The map holds guarded pointers, so an entry that has already been destroyed reads as
            // null here.
            if (it.value()) delete it.value().data();
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }

    // The Tab stop is the current section if it is enabled, otherwise the first enabled one. With
    // no enabled section it stays empty and no Tab order is set.
    QString focusTarget;
    for (const VhSettingsSection& s : options_.sections) {
        if (s.enabled && s.id == options_.currentId) focusTarget = s.id;
    }
    if (focusTarget.isEmpty()) {
        for (const VhSettingsSection& s : options_.sections) {
            if (s.enabled) {
                focusTarget = s.id;
                break;
            }
        }
    }

    int index = 0;
    for (const VhSettingsSection& s : options_.sections) {
        VhSettingsEntry* e = entries_.value(s.id);
        if (!e) {
            e = new VhSettingsEntry(list_);
            e->setObjectName(QStringLiteral("VhSettingsLayout ") + s.id);
            e->installEventFilter(this);
            entries_.insert(s.id, e);
        }
        const QString id = s.id;
        // The handler keeps its own copy of the id but reads options_ when pressed, so it uses the
        // latest onSelect. Pressing the current section does nothing.
        e->configure(s, s.id == options_.currentId, [this, id] {
            if (id != options_.currentId && options_.onSelect) options_.onSelect(id);
        });
        // Tab enters the list at one entry only.
        if (s.enabled) e->setFocusPolicy(s.id == focusTarget ? Qt::TabFocus : Qt::ClickFocus);
        // Inserting an entry that is already in the layout moves it, so reused entries follow a
        // changed section order.
        listLayout_->insertWidget(index++, e);
    }

    listTitle_->setText(options_.listTitle);
    // Stays empty if no section has the current id, which clears the title instead of keeping the
    // previous one.
    QString label;
    for (const VhSettingsSection& s : options_.sections) {
        if (s.id == options_.currentId) label = s.label;
    }
    title_->setText(label);
    close_->setAction(options_.onClose);
    // The list comes before the close button in the Tab order (both must take the focus by then).
    if (VhSettingsEntry* target = entries_.value(focusTarget)) QWidget::setTabOrder(target, close_);

    if (newBody) {
        if (oldBody && oldBody != options_.body) {
            oldBody->hide();
            // Deletion waits for the event loop, so a rebuild started from a handler inside the
            // old body does not destroy that widget under its own running code. Hiding it first
            // takes it off the screen at once.
            oldBody->deleteLater();
        }
        // The scroll area gives the old padding back rather than deleting it.
        if (QWidget* oldPadding = bodyScroll_->takeWidget()) {
            // A body that is used again still sits inside the old padding and would be deleted
            // along with it, so it is taken out first.
            if (options_.body && oldPadding->isAncestorOf(options_.body)) options_.body->setParent(nullptr);
            oldPadding->hide();
            oldPadding->deleteLater();
        }
        if (options_.body) {
            auto* padded = new QWidget;
            auto* pad = new QVBoxLayout(padded);
            pad->setContentsMargins(24, 8, 24, 16);
            pad->addWidget(options_.body);
            pad->addStretch(1);
            // setWidget turns on background filling for the widget it receives, so switching that
            // off has to come afterwards.
            bodyScroll_->setWidget(padded);
            padded->setAutoFillBackground(false);
        }
        bodyScroll_->verticalScrollBar()->setValue(0);
    }
    // Compared by pointer, so an unchanged footer keeps its state while the sections or the body
    // change.
    if (oldFooter != options_.footer) {
        if (oldFooter) {
            oldFooter->hide();
            oldFooter->deleteLater();
        }
        if (options_.footer) static_cast<QHBoxLayout*>(footerHolder_->layout())->addWidget(options_.footer);
    }
    footerHolder_->setVisible(options_.footer != nullptr);
    update();
}

bool VhSettingsLayout::eventFilter(QObject* watched, QEvent* event) {
    auto* focused = qobject_cast<VhSettingsEntry*>(watched);
    if (!focused || event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Combinations with Alt, Meta or Control are left to other handlers; Shift does not stop the
    // navigation.
    if (key->modifiers() & (Qt::AltModifier | Qt::MetaModifier | Qt::ControlModifier)) return false;
    // Built in section order without the disabled ones, so the keys step straight over them.
    std::vector<VhSettingsEntry*> enabled;
    for (const VhSettingsSection& s : options_.sections) {
        if (s.enabled) enabled.push_back(entries_.value(s.id));
    }
    if (enabled.empty()) return false;
    const int n = int(enabled.size());
    // Stays empty if the entry receiving the key does not hold the focus. Down then goes to the
    // first entry and Up to the last.
    std::optional<int> i;
    for (int k = 0; k < n; ++k) {
        if (enabled[k] == focused && focused->hasFocus()) i = k;
    }
    int target = 0;
    switch (key->key()) {
        case Qt::Key_Down:
            // Clamped, so the focus does not wrap: with three entries, Down on index 2 gives
            // min(3, 2) = 2 and stays there.
            target = i ? std::clamp(*i + 1, 0, n - 1) : 0;
            break;
        case Qt::Key_Up:
            target = i ? std::clamp(*i - 1, 0, n - 1) : n - 1;
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = n - 1;
            break;
        default:
            return false;
    }
    focusEntry(enabled[target]);
    // Consumed even when the focus stays put, so the key does not go on to scroll the list at
    // either end.
    return true;
}

void VhSettingsLayout::focusEntry(VhSettingsEntry* entry) {
    entry->setFocus(Qt::TabFocusReason);
    QScrollBar* bar = listScroll_->verticalScrollBar();
    const QRect box(entry->mapTo(list_, QPoint(0, 0)), entry->size());
    const int viewport = listScroll_->viewport()->height();
    // Stays as it is if the entry already shows in full. QRect::bottom() is the last row inside,
    // hence the + 1 below: with a viewport of 200 at value 0, an entry from 204 with height 32 has
    // its bottom at 235 and needs 236 - 200 = 36.
    int value = bar->value();
    // Fully visible: first as seen from the end, then from the start.
    if (box.bottom() + 1 > value + viewport) value = box.bottom() + 1 - viewport;
    // Checked second, so an entry taller than the viewport shows its top.
    if (box.top() < value) value = box.top();
    value = std::clamp(value, bar->minimum(), bar->maximum());
    if (value == bar->value()) return;
    if (reducedMotionDuration(this, kControlFillDuration).count() == 0) {
        // A scroll still running would overwrite the value set on the next line.
        scrollAnimation_->stop();
        bar->setValue(value);
        return;
    }
    // Starting from the bar's present value lets a scroll that interrupts another go on from where
    // it stands. Both ends are set before forward(), because the valueChanged handler reads them.
    scrollFrom_ = bar->value();
    scrollTo_ = value;
    scrollAnimation_->forward(0.0);
}

void VhSettingsLayout::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const BqPalette palette = BqPalette::of(this);
    p.fillRect(QRect(0, 0, 220, height()), palette.card.toQColor());
    p.fillRect(QRect(220, 0, 1, height()), dividerColour(palette).toQColor());
    if (footerHolder_->isVisible()) {
        // The holder is nested inside the right column, so its position has to be mapped into this
        // widget's coordinates.
        const QRect footer(footerHolder_->mapTo(this, QPoint(0, 0)), footerHolder_->size());
        p.fillRect(QRect(footer.left(), footer.top(), footer.width(), 1), dividerColour(palette).toQColor());
    }
}

// --- SettingsField ---

SettingsField::SettingsField(QString label, std::optional<QString> description, QWidget* control,
                             QWidget* parent)
    : QWidget(parent), label_(plainLabel(this)), control_(control) {
    label_->setText(label);
    label_->setWordWrap(true);
    QString spoken = label;
    if (description) {
        description_ = plainLabel(this);
        description_->setText(*description);
        description_->setWordWrap(true);
        spoken += QStringLiteral("\n") + *description;
    }
    // A field built before its page is placed, or one on show when the theme changes, takes the colours
    // of the scope it is in.
    brisquel::BqThemeHub::restyleOnChange(this, [this] {
        styleLabel(label_, Ty::body14(this));
        if (description_) styleLabel(description_, Ty::caption12(this));
    });
    // Label and description are read as one.
    setAccessibleName(spoken);
    // Makes the field the control's Qt parent, so the control is destroyed with it.
    if (control_) control_->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// Places the children for a given width without moving them. From kSideBySideFrom up, the control
// sits to the right of the text; below that it goes underneath.
SettingsField::Geometry SettingsField::geometryFor(int width) const {
    Geometry g;
    const QSize control = control_ ? control_->sizeHint() : QSize();
    if (width >= kSideBySideFrom) {
        // The control gets at most half the width and the text the rest less a 16 pixel gap: at
        // 600 wide with a control of 120, the label gets 464.
        const int controlW = std::min(control.width(), width / 2);
        const int labelW = std::max(0, width - 16 - controlW);
        const int lh = label_->heightForWidth(labelW);
        // dh includes the 2 pixel gap above the description, which is why the description's own
        // rectangle takes 2 off again.
        const int dh = description_ ? 2 + description_->heightForWidth(labelW) : 0;
        // The tallest of text, control and 28 decides, and 4 pixels above and below make the row
        // at least 36 high. With a 20 pixel label and a 28 pixel control the label starts at 4 +
        // (28 - 20) / 2 = 8.
        const int inner = std::max({lh + dh, control.height(), 36 - 8});
        g.height = inner + 8;
        const int top = 4 + (inner - lh - dh) / 2;
        g.label = QRect(0, top, labelW, lh);
        if (description_) g.description = QRect(0, top + lh + 2, labelW, dh - 2);
        g.control = QRect(width - controlW, 4 + (inner - control.height()) / 2, controlW, control.height());
        return g;
    }
    const int lh = label_->heightForWidth(width);
    const int dh = description_ ? 2 + description_->heightForWidth(width) : 0;
    g.label = QRect(0, 4, width, lh);
    if (description_) g.description = QRect(0, 4 + lh + 2, width, dh - 2);
    // Stacked, the control keeps its own width up to the full row. With lh = 20, dh = 18 and a
    // control 28 high it starts at 4 + 20 + 18 + 8 = 50, and the row is 50 + 28 + 4 = 82 high.
    const int controlW = std::min(control.width(), width);
    g.control = QRect(0, 4 + lh + dh + 8, controlW, control.height());
    g.height = std::max(36, 4 + lh + dh + 8 + control.height() + 4);
    return g;
}

int SettingsField::heightForWidth(int width) const {
    return geometryFor(width).height;
}

QSize SettingsField::sizeHint() const {
    // Asks for the narrowest width that still fits the side-by-side form, with the height that
    // goes with it.
    return {kSideBySideFrom, heightForWidth(kSideBySideFrom)};
}

void SettingsField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Uses the same calculation as heightForWidth, so the children fit the height the field asked
    // for at this width.
    const Geometry g = geometryFor(width());
    label_->setGeometry(g.label);
    if (description_) description_->setGeometry(g.description);
    if (control_) control_->setGeometry(g.control);
}

}  // namespace pebbla::varnholt
