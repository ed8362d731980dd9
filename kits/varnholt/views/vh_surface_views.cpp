#include "kits/varnholt/views/vh_surface_views.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/overlays/vh_surface_shadow.h"
#include "kits/varnholt/vh_motion.h"
#include "kits/varnholt/vh_paint.h"
#include "platform/runtime/boundary.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace pebbla::varnholt {

using brisquel::BqColor;
using brisquel::BqPalette;
namespace BqTypography = brisquel::BqTypography;

void paintSurface(QPainter& p, const QRectF& rect, const VhSurfaceStyle& style, double opacity) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(style.fill.withAlpha(style.fill.a * opacity).toQColor());
    p.setPen(QPen(style.border.withAlpha(style.border.a * opacity).toQColor(), style.borderWidth));
    const double h = style.borderWidth / 2;
    p.drawRoundedRect(rect.adjusted(h, h, -h, -h), style.radius, style.radius);
    p.restore();
}

// ---- menu panel ----

namespace {
// Menus and drop-down lists float at one height, their shadow `text` at 0.3 (none in high contrast).
constexpr double kMenuElevation = 8;
BqColor menuShadowColour(const BqPalette& palette) {
    return palette.text.withAlpha(palette.highContrast ? 0.0 : 0.3);
}
}  // namespace

VhMenuStyle VhMenuStyle::of(const QWidget* place) {
    const brisquel::BqTheme theme = brisquel::BqScope::themeOf(place);
    const BqPalette palette = BqPalette::of(place);
    const bool themed = theme.menu.cornerRadius > 0;
    const auto& look = theme.menu;
    VhMenuStyle s;
    s.surface.radius = themed ? look.cornerRadius : 8;
    s.surface.fill = themed ? look.fill : palette.background;
    s.surface.border = themed && look.borderColor ? *look.borderColor : palette.text.withAlpha(0.14);
    s.surface.borderWidth = themed && look.borderWidth > 0 ? look.borderWidth : palette.borderWidth();
    s.surface.shadows = VhSurfaceShadow::atElevation(themed ? look.shadow : menuShadowColour(palette),
                                                     themed ? look.elevation : kMenuElevation);
    s.item = theme.menuItem;
    if (!themed) {
        s.item.foreground = palette.text;
        s.item.hoverOverlay = palette.hoverOverlay();
    }
    s.divider = palette.highContrast ? palette.dividerStrong : palette.divider;
    s.icon = palette.icon;
    s.label = BqTypography::body14(place);
    s.keys = BqTypography::style(place, 12, 400, palette.mutedText);
    return s;
}

VhMenuPanelView::VhMenuPanelView(QWidget* owner, bool animate)
    : owner_(owner), reveal_(new VhRevealAnimation(owner, animate)) {
    QObject::connect(reveal_, &VhRevealAnimation::progressChanged, owner, qOverload<>(&QWidget::update));
}

void VhMenuPanelView::reveal() {
    reveal_->ensureStarted();
}

double VhMenuPanelView::progress() const {
    return reveal_->progress();
}

void VhMenuPanelView::onProgress(std::function<void()> changed) {
    QObject::connect(reveal_, &VhRevealAnimation::progressChanged, owner_, [changed = std::move(changed)] {
        runtime::runGuarded(runtime::area::varnholt, u"revelação do menu", changed);
    });
}

void VhMenuPanelView::paint(QPainter& p, const QRectF& rect, const std::vector<VhMenuRow>& rows, bool leading,
                            const VhMenuStyle& style) const {
    const double t = progress();
    p.save();
    paintSurface(p, rect, style.surface, surfaceOpacity(t));
    p.setRenderHint(QPainter::Antialiasing);

    static const QEasingCurve grow = cubicCurve(0.05, 0.7, 0.1, 1.0);
    static const QEasingCurve fade = cubicCurve(0.0, 0.0, 0.58, 1.0);
    if (t < 1 && !rows.empty())
        p.setClipRect(
            QRectF(rect.left(), rect.top(), rect.width(), rect.height() * grow.valueForProgress(t)));

    const QFontMetricsF fm(style.label.font);
    const QFontMetricsF kfm(style.keys.font);
    const int n = int(rows.size());
    const double step = n > 1 ? 0.6 / (n - 1) : 0.0;
    for (int i = 0; i < n; ++i) {
        const VhMenuRow& row = rows[std::size_t(i)];
        const double local = t >= 1 ? 1.0 : std::clamp((t - i * step) / 0.4, 0.0, 1.0);
        p.setOpacity(t >= 1 ? 1.0 : fade.valueForProgress(local));
        const QRectF r = row.rect;
        // A disabled entry fades as the kit's buttons do; a muted colour alone can equal the text's.
        if (!row.enabled && row.kind != VhMenuRow::Kind::divider)
            p.setOpacity(p.opacity() * kVhDisabledOpacity);
        if (row.kind == VhMenuRow::Kind::divider) {
            p.setPen(QPen(style.divider.toQColor(), 1));
            p.drawLine(QPointF(r.left() + 8, r.center().y()), QPointF(r.right() - 8, r.center().y()));
            continue;
        }
        if (row.current) {
            p.setPen(Qt::NoPen);
            p.setBrush(style.item.hoverOverlay.toQColor());
            p.drawRoundedRect(r, style.item.cornerRadius, style.item.cornerRadius);
        }
        const BqColor fg = style.item.foreground;
        double x = r.left() + 12;
        if (leading) {
            const QRectF box(x, r.center().y() - 8, 16, 16);
            if (row.checked) {
                if (*row.checked)
                    brisquel::BqIcon::sized(owner_, brisquel::BqIcons::check, 16, style.icon).paint(p, box);
            } else if (row.icon) {
                brisquel::BqIcon::sized(owner_, *row.icon, 16, style.icon).paint(p, box);
            }
            x += 16 + 8;
        }
        double right = r.right() - 12;
        if (row.kind == VhMenuRow::Kind::submenu) {
            brisquel::BqIcon::sized(owner_, brisquel::BqIcons::chevronRight, 16, style.icon)
                .paint(p, QRectF(right - 16, r.center().y() - 8, 16, 16));
            right -= 16 + kShortcutGap;
        }
        if (!row.keys.isEmpty()) {
            const double kw = kfm.horizontalAdvance(row.keys);
            p.setFont(style.keys.font);
            p.setPen(style.keys.color.toQColor());
            p.drawText(QRectF(right - kw, r.top(), kw + 1, r.height()), Qt::AlignVCenter | Qt::AlignRight,
                       row.keys);
            right -= kw + kShortcutGap;
        }
        p.setFont(style.label.font);
        p.setPen(fg.toQColor());
        const QString label = fm.elidedText(row.label, Qt::ElideRight, std::max(0.0, right - x));
        p.drawText(QRectF(x, r.top(), std::max(0.0, right - x), r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   label);
    }
    p.restore();
}

// ---- select list ----

VhSelectMenuStyle VhSelectMenuStyle::of(const BqPalette& palette) {
    // A drop-down list is a menu: the same fill, edge and height.
    VhSelectMenuStyle s;
    s.surface.fill = palette.background;
    s.surface.border = palette.highContrast ? palette.text : palette.text.withAlpha(0.14);
    s.surface.borderWidth = palette.borderWidth();
    s.surface.radius = 8;
    s.surface.shadows = VhSurfaceShadow::atElevation(menuShadowColour(palette), kMenuElevation);
    return s;
}

void VhSelectMenuView::paint(QPainter& p, const QRectF& rect, double surfaceOpacity,
                             const VhSelectMenuStyle& style) {
    // The fill reaches the edge under the border.
    const VhSurfaceStyle& s = style.surface;
    vhpaint::fillRounded(p, rect, s.radius, s.fill.withAlpha(s.fill.a * surfaceOpacity));
    vhpaint::strokeRounded(p, rect, s.radius, s.border.withAlpha(s.border.a * surfaceOpacity), s.borderWidth);
}

// ---- toast ----

VhToastStyle VhToastStyle::of(const BqPalette& palette) {
    VhToastStyle s;
    s.surface.fill = palette.toastBackground;
    s.surface.border = palette.highContrast ? palette.text : palette.toastBorder;
    s.surface.borderWidth = palette.highContrast ? 1.5 : 1.0;
    s.surface.radius = 8;
    s.surface.shadows = palette.elevationShadows();
    s.text = palette.text;
    return s;
}

void VhToastView::paint(QPainter& p, const QRectF& rect, const QRectF& iconRect, brisquel::BqIcons icon,
                        const VhToastStyle& style) const {
    paintSurface(p, rect, style.surface);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    brisquel::BqIcon::sized(owner_, icon, iconRect.width()).paint(p, iconRect);
    p.restore();
}

// ---- sidebar ----

VhSidebarStyle VhSidebarStyle::of(const BqPalette& palette) {
    return {palette.card, palette.highContrast ? palette.dividerStrong : palette.divider};
}

void VhSidebarView::paint(QPainter& p, const QRectF& rect, const std::optional<QRectF>& divider,
                          const VhSidebarStyle& style) {
    p.fillRect(rect, style.background.toQColor());
    if (divider) p.fillRect(*divider, style.divider.toQColor());
}

}  // namespace pebbla::varnholt
