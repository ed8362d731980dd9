/*
 * Draws bottom sheets inside the window's overlay and turns a yes/no sheet into an awaitable bool.
 * The sheet widget knows nothing of routes: it reports a press on its close button or a long
 * enough downward drag through one close callback. The opening function pushes the sheet as a
 * route first and then installs a callback that dismisses that route. The confirm variant adds two
 * tiles whose answer closes the route with a bool, so a dismissal carries no value and stays
 * distinct from a refusal until the coroutine at the end folds both into false.
 */
#include "kits/brisquel/overlays/bq_sheets.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "l10n/brisquel_localizations.h"
#include "platform/runtime/boundary.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pebbla::brisquel {

namespace {
constexpr int kHandleWidth = 60;
constexpr int kHandleHeight = 4;
constexpr int kHandleGap = 8;
constexpr double kRadius = 10;
// A drag further down than this (or a third of the sheet, when that is less) dismisses the sheet.
constexpr double kDismissDrag = 96;

// The sheet's title: it wraps onto a second line before it ends in an ellipsis, so a long title in a
// long language stays readable beside the message.
class ElidedLabel : public QLabel {
  public:
    using QLabel::QLabel;
    static constexpr int kMaxLines = 2;
    QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }
    QSize sizeHint() const override {
        // Rounding up and adding a pixel makes sure that a title given its full hint passes the
        // one-line test in lines(): an advance of 40.2 asks for 42.
        return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 1, fontMetrics().height()};
    }
    // Layouts use heightForWidth() only when this is true. Word wrap is not set on the title, so
    // QLabel would answer false and the second line would get no room.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // Counts the same lines that paintEvent() draws, so the two must keep sharing lines(). Two
        // lines at a spacing of 19.2 give 39.
        return int(std::ceil(lines(width).size() * QFontMetricsF(font()).lineSpacing()));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        const QRect box = contentsRect();
        const auto shown = lines(box.width());
        const QFontMetricsF fm(font());
        // Centres the block of lines vertically: two lines of 20 in a box 60 high start 10 below
        // its top.
        const double top = box.top() + (box.height() - shown.size() * fm.lineSpacing()) / 2;
        for (int i = 0; i < int(shown.size()); ++i)
            p.drawText(QRectF(box.left(), top + i * fm.lineSpacing(), box.width(), fm.lineSpacing()),
                       int(Qt::AlignVCenter | Qt::AlignLeading) | Qt::TextSingleLine, shown[std::size_t(i)]);
    }

  private:
    // The title broken at word boundaries into at most two lines, the last ending in an ellipsis when the
    // rest does not fit.
    std::vector<QString> lines(int width) const {
        const QFontMetricsF fm(font());
        // Empty text also leaves here, as one empty line, so the result always holds at least one
        // entry.
        if (width <= 0 || fm.horizontalAdvance(text()) <= width) return {text()};
        QTextLayout layout(text(), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        std::vector<QString> out;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // A new line has no extent until its width is set, so this must come before
            // textStart() and textLength() are used to cut the text.
            line.setLineWidth(width);
            // On the last permitted line the whole remaining text is taken, not just what the
            // layout would put there; elidedText() leaves it unchanged if it fits and cuts it
            // otherwise.
            if (int(out.size()) == kMaxLines - 1) {
                out.push_back(fm.elidedText(text().mid(line.textStart()).trimmed(), Qt::ElideRight, width));
                break;
            }
            out.push_back(text().mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return out;
    }
};

// This reaches the title as well because its own painting reads font() and the WindowText colour.
void styleLabel(QLabel* label, const BqTextStyle& style) {
    label->setFont(style.font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, style.color.toQColor());
    label->setPalette(pal);
}
}  // namespace

BqBottomSheet::BqBottomSheet(QString title, QString text, QWidget* content, QWidget* parent)
    : QWidget(parent),
      title_(new ElidedLabel(this)),
      text_(new QLabel(this)),
      close_(new BqIconButton(BqIcons::close, l10n::BrisquelLocalizations::ofOrEnglish(this).close(),
                              BqButtonSizeType::xxs, this)) {
    setObjectName(QStringLiteral("bq-bottom-sheet"));
    setAttribute(Qt::WA_StyledBackground, false);
    title_->setTextFormat(Qt::PlainText);
    title_->setText(title);
    title_->setAccessibleName(title);
    text_->setTextFormat(Qt::PlainText);
    text_->setText(text);
    text_->setWordWrap(true);
    text_->setVisible(!text.isEmpty());
    close_->setObjectName(QStringLiteral("bq-bottom-sheet-close"));
    close_->setCallback([this] { close(); });

    auto* column = new QVBoxLayout(this);
    // The top margin is 8 + 4 + 8 = 20, which keeps the header clear of the handle painted between
    // 8 and 12.
    column->setContentsMargins(0, kHandleGap + kHandleHeight + kHandleGap, 0, 36);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 12, 16, 0);
    header->setSpacing(8);
    header->addWidget(title_);
    header->addWidget(text_, 1);
    // With no message the text label is hidden and its stretch counts for nothing, so this spacer
    // takes over and keeps the close button at the far end.
    header->addStretch(text.isEmpty() ? 1 : 0);
    header->addWidget(close_, 0, Qt::AlignTop);
    column->addLayout(header);
    if (content) {
        auto* body = new QVBoxLayout;
        body->setContentsMargins(16, 12, 16, 0);
        body->addWidget(content);
        column->addLayout(body);
    }

    BqThemeHub::restyleOnChange(this, [this] { restyle(); });
}

// Only the labels store their style. The background and handle colours are looked up at each
// paint, so a repaint is enough for them.
void BqBottomSheet::restyle() {
    styleLabel(title_, BqTypography::heading16(this));
    styleLabel(text_, BqTypography::regular14(this));
    update();
}

bool BqBottomSheet::event(QEvent* event) {
    // The title gives the message beside it at least half of the row, so a long title ends in an
    // ellipsis instead of squeezing the message into a narrow column.
    if (event->type() == QEvent::Resize)
        title_->setMaximumWidth(std::max(0, (width() - 2 * 16 - 8 - 8 - 28) / 2));
    return QWidget::event(event);
}

int BqBottomSheet::heightForWidth(int width) const {
    // The title row wraps the message: the sheet is as tall as that row needs at this width.
    return layout()->totalHeightForWidth(width);
}

void BqBottomSheet::setCloseCallback(std::function<void()> callback) {
    onClose_ = std::move(callback);
}

void BqBottomSheet::close() {
    if (!onClose_) return;
    // The callback runs from a copy, so it stays alive even if running it replaces the stored one
    // or ends this sheet. No member is touched afterwards.
    auto callback = onClose_;
    runtime::runGuarded(runtime::area::brisquel, u"sheet close", callback);
}

int BqBottomSheet::maxHeightIn(int overlayHeight) {
    // Leaves 32 pixels of the overlay free: 700 gives 668, and an overlay of 32 or less gives 0.
    return std::max(0, overlayHeight - 32);
}

QSize BqBottomSheet::sizeHint() const {
    const int width = std::max(QWidget::sizeHint().width(), 360);
    return {width, heightForWidth(width)};
}

void BqBottomSheet::paintEvent(QPaintEvent*) {
    const BqPalette pal = BqPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.fillPath(shape, pal.sheetBackground.toQColor());
    if (pal.highContrast) {
        p.setPen(QPen(Qt::black, 1.5));
        // The inset is half the pen width, so the outline is not clipped at the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), kRadius, kRadius);
    }
    const QRectF handle((width() - kHandleWidth) / 2.0, kHandleGap, kHandleWidth, kHandleHeight);
    QPainterPath handlePath;
    handlePath.addRoundedRect(handle, 2, 2);
    p.fillPath(handlePath, pal.sheetHandle.toQColor());
}

void BqBottomSheet::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // An engaged dragFrom_ means that a drag is running. Global coordinates are needed because
        // the sheet moves under the pointer, which would shift local ones.
        dragFrom_ = event->globalPosition();
        dragOffset_ = 0;
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void BqBottomSheet::mouseMoveEvent(QMouseEvent* event) {
    if (!dragFrom_) return QWidget::mouseMoveEvent(event);
    // Clamped at zero, so the sheet never follows the pointer above its resting place. The move
    // applies only the change since the last event.
    const double offset = std::max(0.0, event->globalPosition().y() - dragFrom_->y());
    move(x(), y() + int(offset - dragOffset_));
    dragOffset_ = offset;
    event->accept();
}

void BqBottomSheet::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragFrom_) return QWidget::mouseReleaseEvent(event);
    dragFrom_.reset();
    // A sheet 240 high closes after 80 pixels, one 400 high after 96.
    const double threshold = std::min(kDismissDrag, height() / 3.0);
    const double offset = dragOffset_;
    move(x(), y() - int(offset));
    dragOffset_ = 0;
    event->accept();
    // Closing comes last, after the drag state is reset and the sheet moved back, because the
    // callback may end the sheet. A shorter drag just leaves it open.
    if (offset >= threshold) close();
}

BqRoute showBottomSheet(QWidget* place, BqBottomSheet* sheet) {
    const BqPalette pal = BqPalette::of(place);
    BqRouteOptions options;
    options.kind = BqRouteKind::sheet;
    options.barrier = {pal.dialogBarrierColor(), true,
                       l10n::BrisquelLocalizations::ofOrEnglish(place).close()};
    options.openedFrom = place;
    // The placement runs again on later window resizes, so it holds a guarded pointer and falls
    // back to the preferred height once the sheet is gone.
    QPointer<BqBottomSheet> measured(sheet);
    options.placement = [measured](const QSize& overlay, const QSize& preferred) {
        // At least 480 wide unless the overlay is narrower. In a 1000 by 700 overlay, a sheet
        // preferring 360 by 900 gets width 480 and height 668, placed at x 260, y 32.
        const int width = std::min(overlay.width(), std::max(preferred.width(), 480));
        // The height the wrapped message needs at the width the sheet really gets.
        const int wanted = measured ? measured->heightForWidth(width) : preferred.height();
        const int height = std::min(wanted, BqBottomSheet::maxHeightIn(overlay.height()));
        return QRect((overlay.width() - width) / 2, overlay.height() - height, width, height);
    };
    BqRoute route = BqOverlayHost::of(place).push(sheet, options);
    // Can be set only after the push, since it needs the handle. It dismisses this route alone,
    // whatever else is open.
    sheet->setCloseCallback([route]() mutable { route.dismiss(); });
    return route;
}

namespace {
// The body has no parent yet; the sheet's layout adopts it. The object names are how the confirm
// sheet finds the tiles again, so both places must use the same strings.
QWidget* confirmBody(QString keepLabel, QString confirmLabel) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* keep = new BqOptionTile(std::move(keepLabel), std::nullopt, true, body);
    keep->setObjectName(QStringLiteral("app-confirm-bottom-sheet-keep"));
    auto* confirm = new BqOptionTile(std::move(confirmLabel), std::nullopt, false, body);
    confirm->setObjectName(QStringLiteral("app-confirm-bottom-sheet-confirm"));
    column->addWidget(keep);
    column->addWidget(confirm);
    return body;
}
}  // namespace

BqConfirmSheet::BqConfirmSheet(QString title, QString message, QString keepLabel, QString confirmLabel,
                               QWidget* parent)
    : BqBottomSheet(std::move(title), std::move(message),
                    confirmBody(std::move(keepLabel), std::move(confirmLabel)), parent),
      keep_(findChild<BqOptionTile*>(QStringLiteral("app-confirm-bottom-sheet-keep"))),
      confirm_(findChild<BqOptionTile*>(QStringLiteral("app-confirm-bottom-sheet-confirm"))) {
    setObjectName(QStringLiteral("bq-confirm-sheet"));
    keep_->setOnPressed([this] { answer(false); });
    confirm_->setOnPressed([this] { answer(true); });
}

void BqConfirmSheet::answer(bool confirmed) {
    // Reports the choice without closing anything itself; with no callback set, a press does
    // nothing.
    if (const auto answered = onAnswered_) answered(confirmed);
}

BqRoute openConfirmSheet(QWidget* place, const QString& title, const QString& message,
                         const QString& keepLabel, const QString& confirmLabel) {
    auto* sheet = new BqConfirmSheet(title, message, keepLabel, confirmLabel);
    BqRoute route = showBottomSheet(place, sheet);
    // Keeping closes with a false value, while the close button, a drag or the barrier closes with
    // none, so users of this route can tell the two apart.
    sheet->setOnAnswered([route](bool confirmed) mutable { route.close(QVariant(confirmed)); });
    return route;
}

QCoro::Task<bool> showConfirmSheet(QWidget* place, QString title, QString message, QString keepLabel,
                                   QString confirmLabel) {
    BqRoute route = openConfirmSheet(place, title, message, keepLabel, confirmLabel);
    auto result = route.result();
    const BqRoute::Result answer = co_await result;
    // True only for the confirm tile: a dismissed route gives no value and the keep tile gives a
    // stored false, and both return false.
    co_return answer && answer->toBool();
}

}  // namespace pebbla::brisquel
