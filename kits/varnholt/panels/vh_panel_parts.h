/*
 * Text widgets, a wrapping container, an icon square and a colour choice that the panels are put
 * together from. The QLabel-based label has font and colour pushed into it by a restyle callback,
 * while the widgets that paint themselves look style and palette up during painting and so need no
 * more than a repaint when the theme changes. The two single-line text widgets report a minimum
 * width of zero, which lets a layout squeeze them. The wrapping container measures and places its
 * children with one routine, so the height it reports and the layout it produces agree.
 */
#pragma once

// The small parts the panel files share (labels that follow the theme, an eliding line, a wrapping
// row, an icon tile, the divider colour). Not part of the kit's interface.

#include "kits/varnholt/panels/vh_panels.h"

#include "kits/brisquel/controls/bq_painters.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_controls.h"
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

namespace pebbla::varnholt::panels_detail {

using brisquel::BqColor;
using brisquel::BqPalette;
namespace Ty = brisquel::BqTypography;

// A label that shows a user value as plain text in a kit style, following theme changes.
inline QLabel* styledLabel(const QString& text, QWidget* parent,
                           std::function<brisquel::BqTextStyle(const QWidget*)> style, bool wrap) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(wrap);
    // The style function is asked again on each run, with the label itself as the place, so the
    // result fits the theme where the label sits at that moment.
    auto apply = [label, style] {
        const brisquel::BqTextStyle s = style(label);
        label->setFont(s.font);
        // Starts from the label's current palette and replaces just the role QLabel draws its text
        // in, leaving the other roles as they were.
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, s.color.toQColor());
        label->setPalette(p);
    };
    brisquel::BqThemeHub::restyleOnChange(label, apply);
    return label;
}

inline brisquel::BqTextStyle mutedStyle(brisquel::BqTextStyle s, const QWidget* place) {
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
        // Rounded up because widget sizes are whole pixels: text 41.2 px wide asks for 42, where
        // 41 would be too narrow for it even at its preferred size.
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
        // Mouse events go to the widget behind the title, so a press on the text can start the
        // same drag as a press on the bar around it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Ignored makes the layout disregard the preferred width: the title gets whatever room is
        // left, and a long one does not push its neighbours aside.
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
        // Measured with the font the painter uses; text that fits comes back unchanged.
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
        // The wrap becomes the parent and so the owner of the children. The list holds plain
        // pointers, so a child must not be deleted while the wrap is still in use.
        for (QWidget* c : children_) c->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override {
        int w = 0, h = 0;
        for (const QWidget* c : children_) {
            // The preferred size puts everything on a single line: children 80 and 60 px wide with
            // a spacing of 8 ask for 148.
            w += itemSize(c).width() + (w > 0 ? spacing_ : 0);
            h = std::max(h, itemSize(c).height());
        }
        return {w, h};
    }
    // The minimum height is that of the wrapped lines at the current width, so it grows as the
    // widget gets narrower.
    QSize minimumSizeHint() const override { return {0, heightForWidth(width())}; }

  protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

  private:
    static QSize itemSize(const QWidget* c) {
        // The hint is raised to the child's minimum and then cut to its maximum, so fixed sizes
        // are respected. A plain widget without a hint reports -1 and counts as its minimum size.
        return c->sizeHint().expandedTo(c->minimumSize()).boundedTo(c->maximumSize());
    }

    // Returns the total height, and moves the children just when `place` is set. With width 200,
    // spacing 8 and three children of 90 x 30, two fit (90 + 8 + 90 = 188) and start at x = 6; the
    // third would need 286, so it goes alone to x = 55, y = 38, and the result is 68.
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
                // The first child of a line is taken even if it is too wide; otherwise `end` would
                // stay at `i` and the outer loop would never advance.
                if (end > i && next > width) break;
                lineW = next;
                lineH = std::max(lineH, s.height());
                ++end;
            }
            if (place) {
                // A line wider than the widget starts at the left edge instead of at a negative x,
                // and its child is cut to the available width below.
                int x = std::max(0, (width - lineW) / 2);
                for (std::size_t k = i; k < end; ++k) {
                    const QSize s = itemSize(children_[k]);
                    children_[k]->setGeometry(x, y + (lineH - s.height()) / 2, std::min(s.width(), width),
                                              s.height());
                    x += s.width() + spacing_;
                }
            }
            y += lineH + (end < children_.size() ? spacing_ : 0);
            i = end;
        }
        return y;
    }

    std::vector<QWidget*> children_;
    int spacing_;
};

// The palette is read on each paint, so the tile keeps no colour of its own; `muted` selects the
// secondary text colour.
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

inline BqColor dividerColour(const BqPalette& palette) {
    return palette.highContrast ? palette.dividerStrong : palette.divider;
}

}  // namespace pebbla::varnholt::panels_detail
