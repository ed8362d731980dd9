/*
 * Builds the kit's larger surfaces, from settings rows, empty states and bars to the loading
 * skeleton and the fading scrollbar. Many of them are laid out by hand: a size hint reserves room
 * with the same margins and line heights that the resize and paint code later uses, so such a
 * number has to change in both places. Painted widgets read the palette at paint time and
 * subscribe to theme repaints, while real labels are restyled instead. Child widgets handed in are
 * reparented and then belong to the surface. The scrollbar is the one part with a life over time,
 * driven by a fade controller and an idle timer.
 */
#include "kits/varnholt/vh_panels.h"

#include "kits/brisquel/bq_motion.h"
#include "kits/brisquel/bq_painters.h"
#include "kits/brisquel/bq_palette.h"
#include "kits/brisquel/bq_scope.h"
#include "kits/brisquel/bq_typography.h"
#include "kits/varnholt/vh_controls.h"
#include "kits/varnholt/vh_paint.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/clock.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cmath>

namespace pebbla::varnholt {

using brisquel::BqColor;
using brisquel::BqPalette;
namespace Ty = brisquel::BqTypography;

namespace {

// A label that shows a user value as plain text in a kit style, following theme changes.
QLabel* styledLabel(const QString& text, QWidget* parent,
                    std::function<brisquel::BqTextStyle(const QWidget*)> style, bool wrap) {
    // The format is fixed before the text is set, so markup inside a user value shows as typed
    // instead of being rendered.
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(wrap);
    // A QLabel stores its font and palette, so a repaint alone would keep the old theme. The style
    // is therefore passed as a function and worked out again for the label on each run.
    auto apply = [label, style] {
        const brisquel::BqTextStyle s = style(label);
        label->setFont(s.font);
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, s.color.toQColor());
        label->setPalette(p);
    };
    brisquel::BqThemeHub::restyleOnChange(label, apply);
    return label;
}

// Replaces only the colour; font and size stay those of the style passed in.
brisquel::BqTextStyle mutedStyle(brisquel::BqTextStyle s, const QWidget* place) {
    s.color = BqPalette::of(place).mutedText;
    return s;
}

// One line of text that takes the width it needs, gives way down to nothing and then ends in an
// ellipsis (status bar items).
class ElidedText : public QWidget {
  public:
    ElidedText(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        setAccessibleName(text_);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        brisquel::BqThemeHub::repaintOnChange(this);
    }
    QSize sizeHint() const override {
        const brisquel::BqTextStyle s = Ty::small12(this);
        // Both measures are rounded up, as a 41.2 px text would not fit a 41 px widget.
        return {int(std::ceil(vhpaint::textWidth(text_, s))), int(std::ceil(vhpaint::lineHeight(s)))};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    const QString& text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        vhpaint::text(p, QRectF(rect()), text_, Ty::small12(this));
    }

  private:
    QString text_;
};

// A panel title on one line that ends in an ellipsis when the bar is too narrow, never cut mid-glyph.
class HeaderTitle : public QWidget {
  public:
    HeaderTitle(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text)) {
        setObjectName(QStringLiteral("vh-header-title"));
        setAccessibleName(text_);
        setAccessibleDescription(QStringLiteral("heading"));
        // Presses on the title must reach the header bar behind it, which handles window moves and
        // double clicks.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // With the Ignored policy the layout pays no heed to the text's width: the title takes the
        // space left between the buttons, and a long one cannot widen the bar.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        brisquel::BqThemeHub::repaintOnChange(this);
    }
    QSize sizeHint() const override {
        const brisquel::BqTextStyle s = Ty::strong14(this);
        return {int(std::ceil(vhpaint::textWidth(text_, s))), int(std::ceil(vhpaint::lineHeight(s)))};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        const brisquel::BqTextStyle s = Ty::strong14(this);
        QPainter p(this);
        p.setFont(s.font);
        p.setPen(s.color.toQColor());
        // Shortened at paint time because the width changes with each resize; the accessible name
        // keeps the full text.
        const QString shown = QFontMetricsF(s.font).elidedText(text_, Qt::ElideRight, width());
        p.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }

  private:
    QString text_;
};

// Children in lines, each line centred, wrapping when the width runs out.
class CentredWrap : public QWidget {
  public:
    CentredWrap(std::vector<QWidget*> children, int spacing, QWidget* parent)
        : QWidget(parent), children_(std::move(children)), spacing_(spacing) {
        // Qt parenting hands the children to this widget, which also keeps raw pointers to them,
        // so they must not be null or be deleted elsewhere while it lives.
        for (QWidget* c : children_) c->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    // Asks for the width at which every child fits on one line; wrapping starts only when the
    // layout grants less.
    QSize sizeHint() const override {
        int w = 0, h = 0;
        for (const QWidget* c : children_) {
            w += itemSize(c).width() + (w > 0 ? spacing_ : 0);
            h = std::max(h, itemSize(c).height());
        }
        return {w, h};
    }
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

  protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

  private:
    // Raises the hint to the child's minimum and then cuts it to its maximum, as this widget
    // places children without a layout that would respect those limits. Measuring and placing both
    // go through here.
    static QSize itemSize(const QWidget* c) {
        return c->sizeHint().expandedTo(c->minimumSize()).boundedTo(c->maximumSize());
    }

    // Measures and, if place is set, also positions, so the height reported to the layout and the
    // real positions come from the same line breaks. With width 200, spacing 8 and children 90, 90
    // and 60 wide, the first two take 188 and start at x = 6; the third would need 256 and moves
    // to a second line at x = 70. Without children the height is 0.
    int arrange(int width, bool place) const {
        int y = 0;
        std::size_t i = 0;
        while (i < children_.size()) {
            // Take as many as fit on this line (at least one), then centre them.
            std::size_t end = i;
            int lineW = 0, lineH = 0;
            while (end < children_.size()) {
                const QSize s = itemSize(children_[end]);
                const int next = lineW + (end > i ? spacing_ : 0) + s.width();
                // The first child of a line is accepted even if it is too wide. Otherwise end
                // would stay equal to i and the outer loop would not advance.
                if (end > i && next > width) break;
                lineW = next;
                lineH = std::max(lineH, s.height());
                ++end;
            }
            if (place) {
                // A line wider than the widget starts at 0 instead of a negative x, and the width
                // given to each child is capped at the widget's own.
                int x = std::max(0, (width - lineW) / 2);
                for (std::size_t k = i; k < end; ++k) {
                    const QSize s = itemSize(children_[k]);
                    children_[k]->setGeometry(x, y + (lineH - s.height()) / 2, std::min(s.width(), width),
                                              s.height());
                    x += s.width() + spacing_;
                }
            }
            // Spacing goes between lines only: two lines of 32 with spacing 8 give 72, not 80.
            y += lineH + (end < children_.size() ? spacing_ : 0);
            i = end;
        }
        return y;
    }

    std::vector<QWidget*> children_;
    int spacing_;
};

class IconTile : public QWidget {
  public:
    IconTile(brisquel::BqIcons icon, int size, bool muted, QWidget* parent)
        : QWidget(parent), icon_(icon), size_(size), muted_(muted) {
        setFixedSize(size, size);
        brisquel::BqThemeHub::repaintOnChange(this);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const BqPalette palette = BqPalette::of(this);
        brisquel::BqIcon::sized(this, icon_, size_, muted_ ? palette.mutedText : palette.text)
            .paint(p, QRectF(rect()));
    }

  private:
    brisquel::BqIcons icon_;
    int size_;
    bool muted_;
};

// Shared by the header bar and the status bar, so their edge lines change together in high
// contrast.
BqColor dividerColour(const BqPalette& palette) {
    return palette.highContrast ? palette.dividerStrong : palette.divider;
}

}  // namespace

double lineHeightOf(const QWidget* place, const brisquel::BqTextStyle& style) {
    // The style already carries the place's text scale in its pixel size.
    (void)place;
    return vhpaint::lineHeight(style);
}

void attachContextMenu(VhInteractive* control, std::vector<VhMenuEntry> entries) {
    // An empty list clears the handler, so the control opens no empty menu.
    if (entries.empty()) {
        control->setOnContextMenu({});
        return;
    }
    // The handler owns its copy of the entries, so the caller's list need not outlive this call.
    control->setOnContextMenu([control, entries = std::move(entries)](QPoint at) {
        // The menu runs on its own; nothing here waits for it to close.
        auto menu = showVhContextMenu(control, entries, at);
    });
}

// --- SettingsListItem ---

SettingsListItem::SettingsListItem(QString title, std::optional<QString> subtitle, QWidget* leading,
                                   QWidget* trailing, std::function<void()> action, QWidget* parent)
    : VhInteractive(parent),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      leading_(leading),
      trailing_(trailing) {
    setOnPressed(std::move(action));
    setFocusOnPress(true);
    // Title and subtitle are joined into one spoken phrase, such as "Sound, Off". The members are
    // used since the parameters have been moved from.
    setSemanticLabel(subtitle_ ? title_ + QStringLiteral(", ") + *subtitle_ : title_);
    // Either widget may be null; those given become children of the row and are deleted with it.
    for (QWidget* w : {leading_, trailing_}) {
        if (w) w->setParent(this);
    }
    brisquel::BqThemeHub::repaintOnChange(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double SettingsListItem::titleLine() const {
    return lineHeightOf(this, Ty::body14(this));
}

QSize SettingsListItem::sizeHint() const {
    double text = titleLine() + (subtitle_ ? vhpaint::lineHeight(Ty::caption12(this)) : 0);
    // The row is at least 44 px with a subtitle and 32 without, and grows when text or the
    // trailing widget needs more. Lines of 20 and 16 give 36 + 4 = 40, so 44 stands; at 30 and 24
    // the row becomes 58. A trailing widget 48 px tall asks for 52.
    double h = std::max<double>(subtitle_ ? 44 : 32, text + 4);
    if (trailing_) h = std::max<double>(h, trailing_->sizeHint().height() + 4);
    // The 16 px icon slot and its gaps are counted even without a leading widget, and painting
    // starts the text at 32 in both cases, so titles line up from row to row.
    const int w = 8 + 16 + 8 + int(vhpaint::textWidth(title_, Ty::body14(this))) + 8 +
                  (trailing_ ? 8 + trailing_->sizeHint().width() : 0);
    return {w, int(std::ceil(h))};
}

// Lets the row shrink to any width but keeps its full height.
QSize SettingsListItem::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

QRectF SettingsListItem::leadingBox() const {
    if (!subtitle_) return QRectF(8, (height() - 16) / 2.0, 16, 16);
    // In line with the title: the title's line over an empty line of the subtitle's height.
    const double title = titleLine();
    // With a subtitle the icon is centred on the title's line, not on the row. For a 44 px row
    // with lines of 20 and 16 the block is 36, its top is 4, and the icon sits at 4 + 2 = 6.
    const double block = title + vhpaint::lineHeight(Ty::caption12(this));
    const double top = (height() - block) / 2.0;
    return QRectF(8, top + (title - 16) / 2.0, 16, 16);
}

void SettingsListItem::resizeEvent(QResizeEvent* event) {
    VhInteractive::resizeEvent(event);
    // The box may fall on half pixels; toAlignedRect widens it to whole pixels that contain it, so
    // the leading widget loses nothing.
    if (leading_) leading_->setGeometry(leadingBox().toAlignedRect());
    if (trailing_) {
        const QSize s = trailing_->sizeHint();
        trailing_->setGeometry(width() - 8 - s.width(), (height() - s.height()) / 2, s.width(), s.height());
    }
}

void SettingsListItem::paintInteractive(QPainter& painter, VhInteractionStates states) {
    const BqPalette palette = BqPalette::of(this);
    const QRectF box(rect());
    if (states.testFlag(VhInteractionState::pressed)) {
        vhpaint::fillRounded(painter, box, 6, palette.pressedOverlay());
    } else if (states.testFlag(VhInteractionState::hovered)) {
        vhpaint::fillRounded(painter, box, 6, palette.hoverOverlay());
    }
    const double left = 8 + 16 + 8;
    // Uses the trailing widget's real width as set in resizeEvent, so the text stops 8 px before
    // it.
    const double right = width() - 8 - (trailing_ ? trailing_->width() + 8 : 0);
    const double title = titleLine();
    const double sub = subtitle_ ? vhpaint::lineHeight(Ty::caption12(this)) : 0;
    const double top = (height() - title - sub) / 2.0;
    vhpaint::text(painter, QRectF(left, top, right - left, title), title_, Ty::body14(this));
    if (subtitle_)
        vhpaint::text(painter, QRectF(left, top + title, right - left, sub), *subtitle_, Ty::caption12(this));
    if (states.testFlag(VhInteractionState::focused)) vhpaint::focusRing(painter, this, box, 6);
}

// --- EmptyStateView ---

EmptyStateView::EmptyStateView(QString title, QString message, brisquel::BqIcons icon,
                               std::vector<QWidget*> actions, QWidget* parent)
    : QWidget(parent), column_(new QWidget(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(1);
    // The column takes the room first (up to its 400 px); the stretches share what is left.
    centred->addWidget(column_, 1000);
    centred->addStretch(1);
    // Equal stretches above and below keep the column in the vertical middle.
    outer->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);
    // As wide as the space allows, up to 400 px, centred.
    column_->setMaximumWidth(400);
    column_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* col = new QVBoxLayout(column_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new IconTile(icon, 32, true, column_), 0, Qt::AlignHCenter);
    col->addSpacing(12);
    QLabel* titleLabel = styledLabel(
        title, column_, [](const QWidget* w) { return Ty::heading17(w); }, true);
    titleLabel->setAlignment(Qt::AlignHCenter);
    titleLabel->setAccessibleDescription(QStringLiteral("heading"));
    titleLabel->setObjectName(QStringLiteral("empty-state-title"));
    col->addWidget(titleLabel);
    col->addSpacing(8);
    QLabel* messageLabel = styledLabel(
        message, column_, [](const QWidget* w) { return mutedStyle(Ty::body14(w), w); }, true);
    messageLabel->setAlignment(Qt::AlignHCenter);
    messageLabel->setObjectName(QStringLiteral("empty-state-message"));
    col->addWidget(messageLabel);
    // The extra gap and the wrapping area exist only when there are actions; otherwise actionsArea
    // returns null.
    if (!actions.empty()) {
        col->addSpacing(16);
        col->addWidget(new CentredWrap(std::move(actions), 8, column_));
    }
}

QWidget* EmptyStateView::actionsArea() const {
    for (QObject* child : column_->children()) {
        // CentredWrap has no Q_OBJECT macro, so Qt's own type lookup could not tell it from a
        // plain QWidget; dynamic_cast can.
        if (auto* wrap = dynamic_cast<CentredWrap*>(child)) return wrap;
    }
    return nullptr;
}

// --- VhHeaderBar ---

VhHeaderBar::VhHeaderBar(QString title, std::vector<QWidget*> leading, std::vector<QWidget*> trailing,
                         QWidget* parent)
    : QWidget(parent), title_(std::move(title)) {
    setFixedHeight(44);
    auto* row = new QHBoxLayout(this);
    // The 1 px bottom margin keeps the buttons off the divider that paintEvent draws on the last
    // pixel row.
    row->setContentsMargins(8, 0, 8, 1);
    row->setSpacing(2);
    for (QWidget* w : leading) row->addWidget(w);
    if (!leading.empty()) row->addSpacing(4);
    row->addWidget(new HeaderTitle(title_, this), 1);
    for (QWidget* w : trailing) row->addWidget(w);
    // A default that can be replaced or emptied, which is why mouseMoveEvent tests it before the
    // call. The window handle is looked up at the time of the move, since it is null until the
    // window has a native counterpart.
    onStartMove = [this] {
        if (QWindow* handle = window()->windowHandle()) handle->startSystemMove();
    };
    brisquel::BqThemeHub::repaintOnChange(this);
}

void VhHeaderBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const BqPalette palette = BqPalette::of(this);
    p.fillRect(rect(), palette.background.toQColor());
    p.fillRect(QRect(0, height() - 1, width(), 1), dividerColour(palette).toQColor());
}

void VhHeaderBar::mousePressEvent(QMouseEvent* event) {
    // Other buttons go to the base handler. A left press does not, because that handler would
    // ignore the event and let it travel on to the parent.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    pressAt_ = event->position().toPoint();
}

void VhHeaderBar::mouseMoveEvent(QMouseEvent* event) {
    // A press turns into a window move only after the pointer has gone the platform's drag
    // distance, horizontal and vertical steps added. With a distance of 10, a shift of 6 and 3
    // counts 9 and does nothing yet.
    if (!pressed_ ||
        (event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the callback, so one press starts at most one move even if further mouse
    // moves follow.
    pressed_ = false;
    if (onStartMove) runtime::runGuarded(u"varnholt", u"header bar move", onStartMove);
}

void VhHeaderBar::mouseReleaseEvent(QMouseEvent* event) {
    pressed_ = false;
    QWidget::mouseReleaseEvent(event);
}

void VhHeaderBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this event in place of the second press, so with the flag down, moving the mouse
    // during a double click starts no window move.
    pressed_ = false;
    if (event->button() == Qt::LeftButton && onDoubleClick)
        runtime::runGuarded(u"varnholt", u"header bar double click", onDoubleClick);
}

// --- VhBanner ---

VhBanner::VhBanner(QString message, brisquel::BqIcons icon, std::vector<VhBannerAction> actions,
                   std::function<void()> onDismiss, bool liveRegion, QWidget* parent)
    : QWidget(parent), icon_(new IconTile(icon, 16, false, this)), liveRegion_(liveRegion) {
    // Wrapping is on because bannerGeometry asks this label how tall it gets at a given width.
    message_ = styledLabel(
        message, this, [](const QWidget* w) { return Ty::body14(w); }, true);
    message_->setObjectName(QStringLiteral("banner-message"));
    for (VhBannerAction& a : actions) {
        auto* button = new VhButton(a.label, std::move(a.action), VhButtonKind::text, this);
        button->setObjectName(a.key);
        buttons_.push_back(button);
    }
    // The close button is created only when there is a handler for it. Its size of 28 is the one
    // bannerGeometry reserves.
    if (onDismiss) {
        dismiss_ = new VhIconButton(brisquel::BqIcons::close, l10n::VarnholtLocalizations::of(this).close(),
                                    std::move(onDismiss), 28, this);
    }
    setAccessibleName(message);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    brisquel::BqThemeHub::repaintOnChange(this);
}

namespace {

// Holds one rectangle per action button in the order of the list passed in; arrange relies on that
// when it walks both lists with the same index.
struct BannerGeometry {
    QRect icon, message, dismiss;
    std::vector<QRect> buttons;
    int height = 0;
    bool stacked = false;
};

// Works out the whole layout without moving anything. heightForWidth and arrange both use it, so
// the height promised to the parent layout and the final positions agree.
BannerGeometry bannerGeometry(const VhBanner& b, int width, const QLabel* message,
                              const std::vector<QWidget*>& buttons, const QWidget* dismiss) {
    BannerGeometry g;
    const int left = 12, top = 8, bottom = 8, right = dismiss ? 4 : 12;
    // A narrow banner without action buttons stays in one row, as there is nothing to put below
    // the message.
    g.stacked = !buttons.empty() && width < VhBanner::kStackBelow;
    const int dismissW = dismiss ? 4 + 28 : 0;
    if (g.stacked) {
        const int mx = left + 16 + 8;
        // The message gets what the margins, the icon and the close button leave. At width 360
        // with a close button that is 360 - 4 - 32 - 36 = 288; the message ends at 324 and the
        // close button starts at 328.
        const int mw = std::max(0, width - right - dismissW - mx);
        const int mh = message->heightForWidth(mw);
        g.icon = QRect(left, top + 2, 16, 16);
        g.message = QRect(mx, top + 2, mw, mh);
        if (dismiss) g.dismiss = QRect(width - right - 28, top, 28, 28);
        // The buttons start below whichever is tallest: the message, the icon (2 + 16) or the
        // close button. A 20 px message beside a close button gives 8 + 28 + 4 = 40.
        int y = top + std::max({2 + mh, 18, dismiss ? 28 : 0}) + 4;
        int x = left + 16;
        int lineH = 0;
        for (const QWidget* button : buttons) {
            const QSize s = button->sizeHint();
            // The first button of a line stays there even when it is too wide; only later ones
            // wrap, so no empty line appears.
            if (x > left + 16 && x + s.width() > width - right) {
                x = left + 16;
                y += lineH + 4;
                lineH = 0;
            }
            g.buttons.emplace_back(x, y, s.width(), s.height());
            x += s.width() + 4;
            lineH = std::max(lineH, s.height());
        }
        g.height = y + lineH + bottom;
        return g;
    }
    int actionsW = 0, rowH = 16;
    for (const QWidget* button : buttons) {
        // Each button is counted with the 4 px gap before it, which the placing loop below adds in
        // the same way. The two sums have to match for the row to end at the right margin.
        actionsW += 4 + button->sizeHint().width();
        rowH = std::max(rowH, button->sizeHint().height());
    }
    if (dismiss) rowH = std::max(rowH, 28);
    const int mx = left + 16 + 8;
    // At width 600 with one 80 px button and a close button the message gets 600 - 4 - 32 - 84 -
    // 36 = 444. The button then covers 484 to 564 and the close button 568 to 596, which leaves
    // the 4 px margin.
    const int mw = std::max(0, width - right - dismissW - actionsW - mx);
    const int mh = message->heightForWidth(mw);
    rowH = std::max(rowH, mh);
    g.height = top + rowH + bottom;
    // Everything in the single row is centred on this line, whose row height is that of the
    // tallest part and at least 16.
    const int cy = top + rowH / 2;
    g.icon = QRect(left, cy - 8, 16, 16);
    g.message = QRect(mx, cy - mh / 2, mw, mh);
    int x = mx + mw;
    for (const QWidget* button : buttons) {
        const QSize s = button->sizeHint();
        x += 4;
        g.buttons.emplace_back(x, cy - s.height() / 2, s.width(), s.height());
        x += s.width();
    }
    if (dismiss) g.dismiss = QRect(x + 4, cy - 14, 28, 28);
    (void)b;
    return g;
}

}  // namespace

int VhBanner::heightForWidth(int width) const {
    return bannerGeometry(*this, width, message_, buttons_, dismiss_).height;
}

QSize VhBanner::sizeHint() const {
    return {560, heightForWidth(560)};
}

void VhBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrange(width());
}

void VhBanner::arrange(int width) {
    const BannerGeometry g = bannerGeometry(*this, width, message_, buttons_, dismiss_);
    stacked_ = g.stacked;
    icon_->setGeometry(g.icon);
    message_->setGeometry(g.message);
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setGeometry(g.buttons[i]);
    if (dismiss_) dismiss_->setGeometry(g.dismiss);
    // The banner cannot set its own height, so it asks the parent layout to measure again. Doing
    // so only on a mismatch avoids a new layout request from a resize that already fits.
    if (g.height != height()) updateGeometry();
}

void VhBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const BqPalette palette = BqPalette::of(this);
    const QRectF box(rect());
    vhpaint::fillRounded(p, box, 8, palette.card);
    vhpaint::strokeRounded(p, box, 8, palette.highContrast ? palette.text : palette.divider,
                           palette.borderWidth());
}

// --- VhStatusBar ---

VhStatusBar::VhStatusBar(std::vector<VhStatusItem> leading, std::vector<VhStatusItem> trailing,
                         QWidget* parent)
    : QWidget(parent) {
    setMinimumHeight(24);
    auto* row = new QHBoxLayout(this);
    // The top margin of 1 leaves the first pixel row to the divider, the reverse of the header
    // bar, whose line is at the bottom.
    row->setContentsMargins(8, 1, 8, 0);
    row->setSpacing(0);
    leadingGroup_ = buildGroup(leading);
    row->addWidget(leadingGroup_, 1, Qt::AlignLeft | Qt::AlignVCenter);
    // The leading group is built even when empty, so its stretch still pushes the trailing group
    // to the right edge; the trailing group and its gap appear only when it has items.
    if (!trailing.empty()) {
        row->addSpacing(16);
        trailingGroup_ = buildGroup(trailing);
        row->addWidget(trailingGroup_, 0, Qt::AlignRight | Qt::AlignVCenter);
    }
    brisquel::BqThemeHub::repaintOnChange(this);
}

QWidget* VhStatusBar::buildGroup(const std::vector<VhStatusItem>& items) {
    auto* group = new QWidget(this);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    bool first = true;
    for (const VhStatusItem& item : items) {
        // A dot goes before each item but the first, so three items get two dots.
        if (!first) {
            QLabel* dot = styledLabel(
                QStringLiteral("·"), group, [](const QWidget* w) { return mutedStyle(Ty::style(w, 12), w); },
                false);
            dot->setObjectName(QStringLiteral("status-separator"));
            dot->setContentsMargins(4, 0, 4, 0);
            // Decoration only: nothing for assistive technology to read.
            dot->setAccessibleName(QString());
            row->addWidget(dot);
        }
        first = false;
        auto* label = new ElidedText(item.text, group);
        label->setObjectName(QStringLiteral("status-item"));
        label->setProperty("vhLiveRegion", item.liveRegion);
        row->addWidget(label);
    }
    return group;
}

// Counts by object name, which must stay the one buildGroup sets. A null group, as with no
// trailing items, counts as 0.
int VhStatusBar::separatorCount(const QWidget* group) const {
    return group ? int(group->findChildren<QLabel*>(QStringLiteral("status-separator")).size()) : 0;
}

void VhStatusBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The trailing group may take up to 60% of the width inside the two 8 px margins, so long
    // texts there cannot crowd out the leading items. A 416 px bar allows 400 * 0.6 = 240.
    if (trailingGroup_) trailingGroup_->setMaximumWidth(int(std::floor((width() - 16) * 0.6)));
}

void VhStatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const BqPalette palette = BqPalette::of(this);
    p.fillRect(rect(), palette.background.toQColor());
    p.fillRect(QRect(0, 0, width(), 1), dividerColour(palette).toQColor());
}

// --- VhProfileButton ---

VhProfileButton::VhProfileButton(QString label, std::optional<QString> subtitle,
                                 std::function<void(QPoint)> onPress, QWidget* avatar, brisquel::BqIcons icon,
                                 QWidget* parent)
    : VhInteractive(parent),
      label_(std::move(label)),
      subtitle_(std::move(subtitle)),
      avatar_(avatar),
      icon_(icon) {
    setSemanticLabel(subtitle_ ? label_ + QStringLiteral(", ") + *subtitle_ : label_);
    setLabelReplacesChildSemantics(true);
    if (avatar_) avatar_->setParent(this);
    // The anchor is worked out at press time, since the button may have moved on screen since it
    // was built. An empty callback is accepted and does nothing.
    setOnPressed([this, onPress = std::move(onPress)] {
        if (onPress) onPress(anchorPoint());
    });
    brisquel::BqThemeHub::repaintOnChange(this);
}

QPoint VhProfileButton::anchorPoint() const {
    // A hidden button, or one whose native state has not been created, has no useful screen
    // position, so the origin is returned. Otherwise the result is the lower left corner in global
    // coordinates.
    if (!testAttribute(Qt::WA_WState_Created) || !isVisible()) return {0, 0};
    return mapToGlobal(QPoint(0, height()));
}

QSize VhProfileButton::sizeHint() const {
    // The wider of the two lines decides. Widths of 60.4 and 72.2 give 73, so the button asks for
    // 8 + 28 + 8 + 73 + 8 = 125 by 40.
    const double w = std::max(vhpaint::textWidth(label_, Ty::label13(this)),
                              subtitle_ ? vhpaint::textWidth(*subtitle_, Ty::caption12(this)) : 0.0);
    return {8 + 28 + 8 + int(std::ceil(w)) + 8, 6 + 28 + 6};
}

void VhProfileButton::resizeEvent(QResizeEvent* event) {
    VhInteractive::resizeEvent(event);
    if (avatar_) avatar_->setGeometry(8, (height() - 28) / 2, 28, 28);
}

void VhProfileButton::paintInteractive(QPainter& painter, VhInteractionStates states) {
    const BqPalette palette = BqPalette::of(this);
    const QRectF box(rect());
    if (states.testFlag(VhInteractionState::hovered))
        vhpaint::fillRounded(painter, box, 6, palette.hoverOverlay());
    const QRectF tile(8, (height() - 28) / 2.0, 28, 28);
    // The tinted tile with the icon stands in for an avatar; a given avatar widget covers the same
    // 28 px square through resizeEvent.
    if (!avatar_) {
        vhpaint::fillRounded(painter, tile, 8, palette.selectionTint());
        brisquel::BqIcon::sized(this, icon_, 16, palette.icon)
            .paint(painter, QRectF(tile.center() - QPointF(8, 8), QSizeF(16, 16)));
    }
    // QRectF's right edge is x plus width, 36 here and not 35 as QRect would give, so the text
    // starts at 44. In a 125 px button that leaves 73 px, the width sizeHint reserved.
    const double left = tile.right() + 8;
    const double w = width() - 8 - left;
    brisquel::BqTextStyle labelStyle = Ty::label13(this);
    labelStyle.color = palette.text;
    const double lh = vhpaint::lineHeight(labelStyle);
    const double sh = subtitle_ ? vhpaint::lineHeight(Ty::caption12(this)) : 0;
    const double top = (height() - lh - sh) / 2.0;
    vhpaint::text(painter, QRectF(left, top, w, lh), label_, labelStyle);
    if (subtitle_) vhpaint::text(painter, QRectF(left, top + lh, w, sh), *subtitle_, Ty::caption12(this));
    if (states.testFlag(VhInteractionState::focused)) vhpaint::focusRing(painter, this, box, 6);
}

// --- VhSkeletonList ---

VhSkeletonList::VhSkeletonList(int rowCount, int rowHeight, bool animate, QWidget* parent)
    : QWidget(parent),
      rowCount_(std::max(0, rowCount)),
      rowHeight_(std::max(0, rowHeight)),
      area_(new brisquel::BqSkeletonArea(l10n::VarnholtLocalizations::of(this).loading(), animate, this)) {
    setAccessibleName(l10n::VarnholtLocalizations::of(this).loading());
    // Bones are created in row order, and resizeEvent pairs them by index with the rectangles from
    // bones().
    for (int j = 0; j < rowCount_; ++j) {
        auto* square = new brisquel::BqSkeletonBone(16, 16, area_);
        // The bar is created without a width of its own, because its length depends on the list's
        // width and is set in resizeEvent.
        auto* bar = new brisquel::BqSkeletonBone(std::nullopt, 10, area_);
        boneWidgets_.emplace_back(square, bar);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void VhSkeletonList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The area fills the list from its origin, so rectangles computed in the list's coordinates
    // also hold for the bones, which are the area's children.
    area_->setGeometry(rect());
    const auto rects = bones();
    for (std::size_t j = 0; j < rects.size() && j < boneWidgets_.size(); ++j) {
        boneWidgets_[j].first->setGeometry(rects[j].first.toAlignedRect());
        boneWidgets_[j].second->setGeometry(rects[j].second.toRect());
    }
}

// Bar lengths follow a fixed cycle of six instead of random values, so a row keeps its share of
// the width through resizes.
double VhSkeletonList::barFraction(int row) {
    static constexpr std::array<double, 6> kFractions{0.72, 0.5, 0.86, 0.6, 0.4, 0.78};
    // The second modulo brings negative rows into range: -1 becomes 5 and gives 0.78. Row 7
    // becomes 1 and gives 0.5.
    return kFractions[std::size_t(((row % 6) + 6) % 6)];
}

int VhSkeletonList::boardRowCount(double availableHeight) {
    // The result stays between 1 and 6. A height of 600 gives 568 / 140, a little over 4, so 4
    // rows; a height of 100 gives 0 and is raised to 1.
    return std::clamp(int(std::floor((availableHeight - 32) / 140)), 1, 6);
}

void VhSkeletonList::setAnimate(bool animate) {
    area_->setAnimate(animate);
}

QSize VhSkeletonList::sizeHint() const {
    return {200, rowCount_ * rowHeight_};
}

std::vector<std::pair<QRectF, QRectF>> VhSkeletonList::bones() const {
    std::vector<std::pair<QRectF, QRectF>> out;
    // What remains after the left inset, the square, the gap and the right inset, and not below 0
    // in a very narrow list. At width 240 this is 200, so the bar in row 0 is 144 long.
    const double available = std::max(0.0, width() - 16.0 - 16.0 - 8.0);
    for (int j = 0; j < rowCount_; ++j) {
        // Dividing by 2.0 keeps the true middle for odd row heights. In row 1 at height 40 the
        // middle is 60, so the square starts at 52 and the bar at 55.
        const double cy = j * rowHeight_ + rowHeight_ / 2.0;
        const QRectF square(8, cy - 8, 16, 16);
        const QRectF bar(8 + 16 + 8, cy - 5, available * barFraction(j), 10);
        out.emplace_back(square, bar);
    }
    return out;
}

// --- VhScrollbar ---

namespace {
constexpr std::chrono::milliseconds kFadeDuration{300};
// Counted from the last wake; the fade itself begins only after this time.
constexpr std::chrono::milliseconds kFadeDelay{2000};
}  // namespace

// The fade starts at 0, so the scrollbar is invisible until something wakes it.
VhScrollbar::VhScrollbar(QWidget* parent)
    : QScrollBar(Qt::Vertical, parent), fade_(new brisquel::BqAnimationController(kFadeDuration, 0.0, this)) {
    connect(fade_, &brisquel::BqAnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    // QScrollBar declares itself opaque, but this one paints only the thumb. Without the reset,
    // the pixels around the thumb would not get their background drawn.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(true);
    brisquel::BqThemeHub::repaintOnChange(this);
}

VhScrollbar::~VhScrollbar() {
    idle_.cancel();
}

double VhScrollbar::opacity() const {
    return fade_->value();
}

// Shows the scrollbar and restarts the countdown to hiding it. Hovering, leaving, pressing,
// releasing and value changes all come through here.
void VhScrollbar::wake() {
    if (brisquel::animationsDisabled(this)) {
        fade_->jumpTo(1.0);
    } else if (fade_->value() < 1.0) {
        fade_->forward();
    }
    // The old countdown is cancelled before the early return, so a timer started before the
    // pointer arrived cannot fade the bar under it. While hovered or dragged no new one starts;
    // the later leave or release calls wake again and starts it.
    idle_.cancel();
    if (hovered_ || grabOffset_) return;
    QPointer<VhScrollbar> self(this);
    idle_ = brisquel::motionScheduler().singleShot(kFadeDelay, [self] {
        // The scrollbar may have been destroyed during the delay. The animation setting is also
        // read again, as it can have changed since the timer was set.
        if (!self) return;
        if (brisquel::animationsDisabled(self)) {
            self->fade_->jumpTo(0.0);
        } else {
            self->fade_->reverse();
        }
    });
}

QRectF VhScrollbar::thumbRect() const {
    const double track = height();
    const double span = maximum() - minimum();
    // With nothing to scroll the rectangle is empty, which paintEvent and mousePressEvent take as
    // having no thumb.
    if (span <= 0 || track <= 0) return {};
    const double page = std::max(1, pageStep());
    // The range ends one page before the content does, so the content's length is span plus page.
    // With a 400 px track, a range of 0 to 600 and a page of 400 the thumb is 400 * 400 / 1000 =
    // 160, and a value of 300 puts it at 300 / 600 * 240 = 120.
    const double length = std::clamp(track * page / (span + page), double(kMinThumbLength), track);
    const double pos = (value() - minimum()) / span * (track - length);
    return QRectF(width() - kCrossMargin - kThickness, pos, kThickness, length);
}

void VhScrollbar::paintEvent(QPaintEvent*) {
    const QRectF thumb = thumbRect();
    if (thumb.isEmpty() || opacity() <= 0) return;
    QPainter p(this);
    const BqPalette palette = BqPalette::of(this);
    // The thumb has 40% of the muted text's alpha at full strength, scaled by the fade: halfway
    // through it is 20%.
    vhpaint::fillRounded(p, thumb, 4, palette.mutedText.withAlpha(palette.mutedText.a * 0.4 * opacity()));
}

void VhScrollbar::enterEvent(QEnterEvent* event) {
    // The flag has to be set before wake, which would otherwise start the countdown.
    hovered_ = true;
    wake();
    QScrollBar::enterEvent(event);
}

void VhScrollbar::leaveEvent(QEvent* event) {
    // Cleared before wake, so that the countdown starts unless a drag is still going on.
    hovered_ = false;
    wake();
    QScrollBar::leaveEvent(event);
}

void VhScrollbar::mousePressEvent(QMouseEvent* event) {
    const QRectF thumb = thumbRect();
    if (event->button() != Qt::LeftButton || thumb.isEmpty()) return;
    const double y = event->position().y();
    // Only the height of the press counts, because the thumb's own centre is used for x. A press
    // in the margin beside the thumb grabs it too.
    if (thumb.contains(QPointF(thumb.center().x(), y))) {
        // Remembers where on the thumb it was grabbed, so it does not jump to the pointer on the
        // first move.
        grabOffset_ = y - thumb.top();
    } else {
        // A press on the track pages towards it.
        setValue(value() + (y < thumb.top() ? -pageStep() : pageStep()));
    }
    // Called explicitly because grabbing the thumb, or paging when already at the end, changes no
    // value and so does not reach wake through sliderChange.
    wake();
}

void VhScrollbar::mouseMoveEvent(QMouseEvent* event) {
    // Mouse tracking also delivers moves with no button down; without a grab they are ignored.
    if (!grabOffset_) return;
    const QRectF thumb = thumbRect();
    const double free = height() - thumb.height();
    if (free <= 0) return;
    // The inverse of thumbRect: the thumb's new top is held within its free travel and scaled to
    // the range. With 240 px free and a range of 0 to 600, a top of 60 gives the value 150.
    const double top = std::clamp(event->position().y() - *grabOffset_, 0.0, free);
    setValue(minimum() + int(std::lround(top / free * (maximum() - minimum()))));
}

void VhScrollbar::mouseReleaseEvent(QMouseEvent*) {
    // The grab ends before wake is called, because wake starts no countdown while an offset is
    // set.
    grabOffset_.reset();
    wake();
}

void VhScrollbar::sliderChange(SliderChange change) {
    QScrollBar::sliderChange(change);
    // Catches value changes from any source, such as the wheel, keys or code. A change of range
    // only repaints, so content that grows by itself does not make the bar appear.
    if (change == SliderValueChange) wake();
    update();
}

void applyKitScrollBehaviour(QAbstractScrollArea* area) {
    using brisquel::BqTargetPlatform;
    const BqTargetPlatform platform = brisquel::BqScope::targetPlatformOf(area);
    const bool desktop = platform == BqTargetPlatform::linuxDesktop || platform == BqTargetPlatform::macOS ||
                         platform == BqTargetPlatform::windows;
    // An area that already has this scrollbar is left alone, so repeated calls do not replace it
    // and lose its fade state. On other platforms the area keeps the scrollbar it has.
    if (!desktop || qobject_cast<VhScrollbar*>(area->verticalScrollBar())) return;
    // The area takes ownership of the new scrollbar, copies the old one's range, page and value to
    // it, and deletes the old one, so pointers to that one must not be kept.
    area->setVerticalScrollBar(new VhScrollbar);
}

}  // namespace pebbla::varnholt
