/*
 * Builds the plain screens shown in place of the board: a notice for a failed start, a bare
 * background, and a background with the app's name. The widgets paint themselves from the palette
 * and ask the theme hub for a repaint when it changes. The error view keeps its two callbacks and
 * its kind for its whole life, because its notice and buttons are thrown away and made again from
 * them whenever the language changes.
 */
#include "shell/startup_error_view.h"

#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/panels/vh_panels.h"
#include "l10n/app_localizations.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace pebbla::shell {

using brisquel::BqPalette;
using varnholt::VhButton;
using varnholt::VhButtonKind;

namespace {
// The palette is looked up at every paint and not cached, so a repaint alone is enough to pick up
// a new theme.
void fillBackground(QWidget* widget, QPaintEvent*) {
    QPainter painter(widget);
    painter.fillRect(widget->rect(), BqPalette::of(widget).background.toQColor());
}
}  // namespace

// The layout must exist before build() runs, since build() adds the notice to it.
StartupErrorView::StartupErrorView(std::function<void()> retry, std::function<void()> showDataFolder,
                                   StartupErrorKind kind, QWidget* parent)
    : QWidget(parent), onRetry_(std::move(retry)), onShowDataFolder_(std::move(showDataFolder)), kind_(kind) {
    setObjectName(QStringLiteral("startup-error-view"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    brisquel::BqThemeHub::repaintOnChange(this);
    build();
}

// Runs once from the constructor and again after each language change. An unavailable board gives
// two actions, retry as primary and the folder as secondary; a damaged one gives the folder alone,
// as primary.
void StartupErrorView::build() {
    // Null on the first run, where delete does nothing. Later, destroying the old notice also
    // takes it out of the layout, so notices never pile up.
    delete notice_;
    const auto& texts = l10n::AppLocalizations::of(this);
    retry_ = nullptr;
    std::vector<QWidget*> actions;
    if (kind_ == StartupErrorKind::unavailable) {
        retry_ =
            new VhButton(texts.tryAgainBoard(),
                         runtime::guarded(runtime::area::app.toString(), QStringLiteral("tentar de novo"),
                                          [this] {
                                              // Calling an empty std::function would throw, so a
                                              // view made without a callback has a button that
                                              // does nothing.
                                              if (onRetry_) onRetry_();
                                          }),
                         VhButtonKind::primary);
        retry_->setObjectName(kRetryKey);
        actions.push_back(retry_);
    }
    showFolder_ =
        new VhButton(texts.showDataFolder(),
                     runtime::guarded(runtime::area::configuracoes.toString(),
                                      QStringLiteral("falha ao mostrar a pasta de dados"),
                                      [this] {
                                          if (onShowDataFolder_) onShowDataFolder_();
                                      }),
                     kind_ == StartupErrorKind::damaged ? VhButtonKind::primary : VhButtonKind::secondary);
    showFolder_->setObjectName(kShowDataFolderKey);
    actions.push_back(showFolder_);
    // A damaged file stays damaged however often it is opened: the notice says so, and points at the file.
    notice_ = new varnholt::EmptyStateView(
        texts.boardOpenFailed(),
        kind_ == StartupErrorKind::damaged ? texts.boardFileDamaged() : texts.bulkNothingChanged(),
        brisquel::BqIcons::warning, actions, this);
    layout()->addWidget(notice_);
}

void StartupErrorView::paintEvent(QPaintEvent* event) {
    fillBackground(this, event);
}

void StartupErrorView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The texts are copied into the widgets when they are built, so a new language needs a
    // rebuild, not just a repaint.
    if (event->type() == QEvent::LanguageChange)
        runtime::runGuarded(runtime::area::app, u"textos da vista de erro", [this] { build(); });
}

StartupPlaceholderView::StartupPlaceholderView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("startup-placeholder"));
    brisquel::BqThemeHub::repaintOnChange(this);
}

void StartupPlaceholderView::paintEvent(QPaintEvent* event) {
    fillBackground(this, event);
}

PlaceholderHomeView::PlaceholderHomeView(QWidget* parent) : QWidget(parent) {
    setObjectName(kKey);
    brisquel::BqThemeHub::repaintOnChange(this);
    auto* layout = new QVBoxLayout(this);
    auto* name = new QLabel(QStringLiteral("Pebbla"), this);
    name->setTextFormat(Qt::PlainText);
    name->setAlignment(Qt::AlignCenter);
    name->setObjectName(QStringLiteral("home-placeholder-title"));
    layout->addWidget(name);
    // The label follows the theme: its font and colour come from the kit scope at each change.
    auto restyle = [name] {
        const auto style = brisquel::BqTypography::title20(name);
        name->setFont(style.font);
        QPalette palette = name->palette();
        palette.setColor(QPalette::WindowText, brisquel::BqPalette::of(name).mutedText.toQColor());
        name->setPalette(palette);
    };
    // The signal reports only later changes, so the first style is applied by hand.
    restyle();
    // The label is the connection's context: Qt drops the connection when the label is destroyed,
    // so the captured pointer is not used after that.
    connect(&brisquel::BqThemeHub::instance(), &brisquel::BqThemeHub::scopeChanged, name,
            runtime::guarded(runtime::area::app.toString(), QStringLiteral("tema da tela inicial"),
                             [name, restyle](QWidget* root) {
                                 // The signal comes from one shared hub, so changes whose root
                                 // does not reach this label are skipped.
                                 if (brisquel::BqThemeHub::reaches(root, name)) restyle();
                             }));
}

void PlaceholderHomeView::paintEvent(QPaintEvent* event) {
    fillBackground(this, event);
}

}  // namespace pebbla::shell
