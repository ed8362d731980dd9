// A panel's bars: the header bar, the banner and the status bar.
#include "kits/varnholt/panels/vh_panels.h"

#include "kits/varnholt/panels/vh_panel_parts.h"
#include "l10n/retranslate.h"
#include "platform/runtime/boundary.h"

namespace pebbla::varnholt {

using brisquel::BqColor;
using brisquel::BqPalette;
namespace Ty = brisquel::BqTypography;
using namespace panels_detail;

// --- VhHeaderBar ---

VhHeaderBar::VhHeaderBar(QString title, std::vector<QWidget*> leading, std::vector<QWidget*> trailing,
                         QWidget* parent)
    : QWidget(parent), title_(std::move(title)) {
    setFixedHeight(44);
    auto* row = new QHBoxLayout(this);
    // The bottom margin of 1 keeps the children off the divider line that `paintEvent` draws
    // there.
    row->setContentsMargins(8, 0, 8, 1);
    row->setSpacing(2);
    for (QWidget* w : leading) row->addWidget(w);
    if (!leading.empty()) row->addSpacing(4);
    // The title takes the stretch, which pushes the trailing widgets to the right edge.
    row->addWidget(new HeaderTitle(title_, this), 1);
    for (QWidget* w : trailing) row->addWidget(w);
    onStartMove_ = [this] {
        // The native handle is null until the window has been created; a drag then does nothing.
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
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    pressAt_ = event->position().toPoint();
}

void VhHeaderBar::mouseMoveEvent(QMouseEvent* event) {
    // A press becomes a drag only after enough travel, so a plain click does not move the window.
    // With a start distance of 10, a move of 6 across and 5 down counts as 11 and starts it.
    if (!pressed_ ||
        (event->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Cleared before the callback: one press starts one move, even if the system takes over the
    // pointer and no release arrives here.
    pressed_ = false;
    if (onStartMove_) runtime::runGuarded(runtime::area::varnholt, u"header bar move", onStartMove_);
}

void VhHeaderBar::mouseReleaseEvent(QMouseEvent* event) {
    pressed_ = false;
    QWidget::mouseReleaseEvent(event);
}

void VhHeaderBar::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click arrives here instead of in `mousePressEvent`, so holding
    // it down does not start a drag.
    pressed_ = false;
    if (event->button() == Qt::LeftButton && onDoubleClick_)
        runtime::runGuarded(runtime::area::varnholt, u"header bar double click", onDoubleClick_);
}

// --- VhBanner ---

VhBanner::VhBanner(QString message, brisquel::BqIcons icon, std::vector<VhBannerAction> actions,
                   std::function<void()> onDismiss, bool liveRegion, QWidget* parent)
    : QWidget(parent), icon_(new IconTile(icon, 16, false, this)), liveRegion_(liveRegion) {
    message_ = styledLabel(
        message, this, [](const QWidget* w) { return Ty::body14(w); }, true);
    message_->setObjectName(QStringLiteral("banner-message"));
    for (VhBannerAction& a : actions) {
        auto* button = new VhButton(a.label, std::move(a.action), VhButtonKind::text, this);
        button->setObjectName(a.key);
        buttons_.push_back(button);
    }
    // Without a handler there is no close button, and the null `dismiss_` tells the geometry to
    // leave no space for it.
    if (onDismiss) {
        auto* dismiss =
            new VhIconButton(brisquel::BqIcons::close, l10n::VarnholtLocalizations::of(this).close(),
                             std::move(onDismiss), 28, this);
        dismiss_ = dismiss;
        // The tooltip was fixed in the language of construction, so it is read again when the
        // language changes.
        l10n::retranslateOnChange(
            dismiss, [dismiss] { dismiss->setTooltip(l10n::VarnholtLocalizations::of(dismiss).close()); });
    }
    setAccessibleName(message);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    brisquel::BqThemeHub::repaintOnChange(this);
}

namespace {

struct BannerGeometry {
    QRect icon, message, dismiss;
    std::vector<QRect> buttons;
    int height = 0;
    bool stacked = false;
};

// Works out every rectangle without moving anything. Measuring the height and placing the children
// both use it, so the two cannot disagree. Both branches add one rectangle per button, in the
// order given.
BannerGeometry bannerGeometry(const VhBanner& b, int width, const QLabel* message,
                              const std::vector<QWidget*>& buttons, const QWidget* dismiss) {
    BannerGeometry g;
    const int left = 12, top = 8, bottom = 8, right = dismiss ? 4 : 12;
    g.stacked = !buttons.empty() && width < VhBanner::kStackBelow;
    const int dismissW = dismiss ? 4 + 28 : 0;
    if (g.stacked) {
        const int mx = left + 16 + 8;
        const int mw = std::max(0, width - right - dismissW - mx);
        const int mh = message->heightForWidth(mw);
        g.icon = QRect(left, top + 2, 16, 16);
        g.message = QRect(mx, top + 2, mw, mh);
        if (dismiss) g.dismiss = QRect(width - right - 28, top, 28, 28);
        // The buttons start below the tallest of message, icon and close button. With a message 40
        // high and a close button this is 8 + 42 + 4 = 54.
        int y = top + std::max({2 + mh, 18, dismiss ? 28 : 0}) + 4;
        int x = left + 16;
        int lineH = 0;
        for (const QWidget* button : buttons) {
            const QSize s = button->sizeHint();
            // A button that would cross the right edge starts a new line, except the first on a
            // line, which stays even if it is too wide. At width 200 with a close button the limit
            // is 196: a button of 100 fills 28 to 128, and one of 90 would end at 222, so it
            // wraps.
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
        actionsW += 4 + button->sizeHint().width();
        rowH = std::max(rowH, button->sizeHint().height());
    }
    if (dismiss) rowH = std::max(rowH, 28);
    const int mx = left + 16 + 8;
    // The message gets what the fixed parts leave. At 800 with a close button and buttons of 100
    // and 80 that is 800 - 4 - 32 - 188 - 36 = 540; the buttons then start at 580 and 684, and the
    // close button ends at 796.
    const int mw = std::max(0, width - right - dismissW - actionsW - mx);
    const int mh = message->heightForWidth(mw);
    rowH = std::max(rowH, mh);
    g.height = top + rowH + bottom;
    // Everything in the row is centred on this line, whatever its height: in a row of 32 it lies
    // at 24, so the icon starts at 16.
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
    // Indexing is in range because the geometry holds one rectangle for each button.
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setGeometry(g.buttons[i]);
    if (dismiss_) dismiss_->setGeometry(g.dismiss);
    // A new width can change how the text and buttons wrap. The parent layout is asked again only
    // while the height differs from what is needed, so it settles once they match.
    if (g.height != height()) updateGeometry();
}

void VhBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const BqPalette palette = BqPalette::of(this);
    const QRectF box(rect());
    vhpaint::fillRounded(p, box, 8, palette.card);
    // In high contrast the outline takes the text colour, so the banner's edge stands out more
    // than a divider would.
    vhpaint::strokeRounded(p, box, 8, palette.highContrast ? palette.text : palette.divider,
                           palette.borderWidth());
}

// --- VhStatusBar ---

VhStatusBar::VhStatusBar(std::vector<VhStatusItem> leading, std::vector<VhStatusItem> trailing,
                         QWidget* parent)
    : QWidget(parent) {
    setMinimumHeight(24);
    auto* row = new QHBoxLayout(this);
    // The top margin of 1 leaves room for the divider line painted along the upper edge.
    row->setContentsMargins(8, 1, 8, 0);
    row->setSpacing(0);
    leadingGroup_ = buildGroup(leading);
    // The leading group is built even when empty, since its stretch keeps the trailing group at
    // the right.
    row->addWidget(leadingGroup_, 1, Qt::AlignLeft | Qt::AlignVCenter);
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
        // Separators stand between items, so three items get two dots and a single item gets none.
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

int VhStatusBar::separatorCount(const QWidget* group) const {
    // A bar without trailing items has no such group, and a null group counts as zero.
    return group ? int(group->findChildren<QLabel*>(QStringLiteral("status-separator")).size()) : 0;
}

void VhStatusBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The trailing group may take at most 60 percent of the width inside the margins, which leaves
    // the rest to the leading one: at 816 the limit is 800 * 0.6 = 480.
    if (trailingGroup_) trailingGroup_->setMaximumWidth(int(std::floor((width() - 16) * 0.6)));
}

void VhStatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const BqPalette palette = BqPalette::of(this);
    p.fillRect(rect(), palette.background.toQColor());
    p.fillRect(QRect(0, 0, width(), 1), dividerColour(palette).toQColor());
}

}  // namespace pebbla::varnholt
