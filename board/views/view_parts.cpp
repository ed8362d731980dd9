/*
 * Small widgets and helpers for board views: styled text, icons, buttons and clearing of layouts.
 * Text styles are passed as functions of the widget and asked again on use, so a theme change
 * needs only a repaint or a rerun of the styling callback. ElidedLine keeps the full text and
 * works out the shortened form from its current width at each paint.
 */
#include "board/views/view_parts.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/vh_paint.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLayout>
#include <QPainter>

#include <cmath>

namespace pebbla::board {

QLabel* themedLabel(const QString& text, QWidget* parent, TextStyleOf style, bool wrap) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(wrap);
    // The label is the callback's context, and the style function moves into the closure because
    // it has to outlive this call.
    brisquel::BqThemeHub::restyleOnChange(label, [label, style = std::move(style)] {
        const brisquel::BqTextStyle s = style(label);
        label->setFont(s.font);
        // Starts from the label's current palette so that only the text colour changes and the
        // other roles stay as they are.
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, s.color.toQColor());
        label->setPalette(p);
    });
    return label;
}

ElidedLine::ElidedLine(QString text, TextStyleOf style, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), style_(std::move(style)) {
    setAccessibleName(text_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    brisquel::BqThemeHub::restyleOnChange(this, [this] {
        // A new theme can change the font, and with it the size hint, so the layout has to ask
        // again before the repaint.
        updateGeometry();
        update();
    });
}

void ElidedLine::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void ElidedLine::setAlignment(Qt::Alignment alignment) {
    if (alignment_ == alignment) return;
    alignment_ = alignment;
    update();
}

QString ElidedLine::shownText() const {
    return QFontMetricsF(style_(this).font).elidedText(text_, Qt::ElideRight, width());
}

QSize ElidedLine::sizeHint() const {
    const brisquel::BqTextStyle s = style_(this);
    // Rounds up and adds a pixel of slack, so that a line given its hinted width is not elided by
    // a fraction: a text 41.2 wide asks for 43.
    return {int(std::ceil(varnholt::vhpaint::textWidth(text_, s))) + 1,
            int(std::ceil(varnholt::vhpaint::lineHeight(s)))};
}

QSize ElidedLine::minimumSizeHint() const {
    // Zero width lets a layout squeeze the line as far as it likes; the text then elides instead
    // of forcing its parent wider.
    return {0, sizeHint().height()};
}

void ElidedLine::paintEvent(QPaintEvent*) {
    const brisquel::BqTextStyle s = style_(this);
    QPainter p(this);
    p.setFont(s.font);
    p.setPen(s.color.toQColor());
    p.drawText(QRectF(rect()), alignment_ | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

IconMark::IconMark(brisquel::BqIcons icon, int size, QWidget* parent)
    : QWidget(parent), icon_(icon), size_(size) {
    setFixedSize(size, size);
    // Clicks on the mark reach the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    brisquel::BqThemeHub::repaintOnChange(this);
}

void IconMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    brisquel::BqIcon::sized(this, icon_, size_, brisquel::BqPalette::of(this).text).paint(p, QRectF(rect()));
}

brisquel::BqIcons iconOf(EmptyStateIcon icon) {
    switch (icon) {
        case EmptyStateIcon::search:
            return brisquel::BqIcons::search;
        case EmptyStateIcon::trash:
            return brisquel::BqIcons::trashCan;
        case EmptyStateIcon::tags:
            return brisquel::BqIcons::tags;
        case EmptyStateIcon::reload:
            return brisquel::BqIcons::reload;
        // Both cases leave the switch and get the pencil, so a caller that wants no icon must test
        // for none itself.
        case EmptyStateIcon::pen:
        case EmptyStateIcon::none:
            break;
    }
    return brisquel::BqIcons::editPen;
}

varnholt::VhButton* keyedButton(const QString& label, const QString& key, varnholt::VhButtonKind kind,
                                std::function<void()> action, QWidget* parent) {
    auto* button = new varnholt::VhButton(label, std::move(action), kind, parent);
    if (!key.isEmpty()) button->setObjectName(key);
    return button;
}

void clearLayout(QWidget* host) {
    if (QLayout* layout = host->layout()) {
        // Taking index 0 moves the rest down, so the loop ends when the layout is empty. The
        // layout itself stays on the host, ready to be filled again.
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                // Later: the widget may be running the very action that rebuilds its panel.
                w->hide();
                w->deleteLater();
            }
            // A layout item does not own its widget, so the item can go at once while the widget
            // waits for the event loop.
            delete item;
        }
    }
}

}  // namespace pebbla::board
