/*
 * Shows a column of colour swatch rows that chooserLayout plans from the selection, the recent
 * colours and the favourites, or a single tile when the plan asks for one. New colours or another
 * language discard the widgets and build them again, while a new selection only moves the marks on
 * the swatches already there. Presses leave through the callbacks in config_; the selection in
 * config_ changes only when the owner calls setSelected.
 */
#include "kits/brisquel/picker/bq_color_chooser.h"

#include "kits/brisquel/controls/bq_controls.h"
#include "kits/brisquel/picker/bq_color_swatch.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "l10n/brisquel_localizations.h"
#include "platform/runtime/boundary.h"

#include <QLabel>
#include <QVBoxLayout>

namespace pebbla::brisquel {

namespace {
const l10n::BrisquelLocalizations& textsAt(const QObject* place) {
    return l10n::BrisquelLocalizations::ofOrEnglish(place);
}
}  // namespace

BqColorChooser::BqColorChooser(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    rebuild();
    // Built before it is placed (a popover's content), the chooser learns its catalogue only then.
    BqThemeHub::restyleOnChange(this, [this] {
        // The catalogues are compared by address: a different one makes every shown text stale, so
        // the widgets are built again; with the same one only the headers need their font and
        // colour renewed.
        if (&textsAt(this) != shownTexts_) {
            rebuild();
        } else {
            restyle();
        }
    });
}

void BqColorChooser::setSelected(const std::optional<BqColor>& selected) {
    config_.selected = selected;
    // Only the selection marks change; the swatches stay, and so does the keyboard focus.
    plan_ = chooserLayout(config_.selected, config_.recents, config_.favorites);
    // The new plan is matched to the existing widgets by element key. While the single tile is
    // shown, rows_ is empty and no mark is set.
    for (const auto* row : {&plan_.recentRow, &plan_.favoriteRow}) {
        for (const BqChooserSwatch& s : *row) {
            if (BqColorSwatch* w = swatch(s.key)) w->setSelected(s.selected);
        }
    }
}

// Replaces every swatch, so a pointer taken from swatch() before this call must be looked up again
// afterwards.
void BqColorChooser::setColors(const std::vector<BqColor>& recents, const std::vector<BqColor>& favorites) {
    config_.recents = recents;
    config_.favorites = favorites;
    rebuild();
}

BqColorSwatch* BqColorChooser::swatch(const QString& key) const {
    for (BqColorSwatchRow* row : rows_) {
        for (BqColorSwatch* s : row->swatches()) {
            if (s->objectName() == key) return s;
        }
    }
    return nullptr;
}

void BqColorChooser::rebuild() {
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // An owner's press callback may call setColors while the pressed swatch is still on
            // the stack, so deletion waits for the event loop; hiding takes the old widget off the
            // screen at once.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Both lists hold bare pointers; emptying them keeps restyle() and swatch() away from widgets
    // that await deletion.
    headers_.clear();
    rows_.clear();
    plan_ = chooserLayout(config_.selected, config_.recents, config_.favorites);
    const auto& texts = textsAt(this);
    shownTexts_ = &texts;

    if (plan_.chooseTileOnly) {
        auto* tile = new BqOptionTile(texts.chooseColor(), BqIcons::palette, false, this);
        tile->setObjectName(QStringLiteral("bq-color-chooser-choose"));
        tile->setOnPressed([this] {
            // The copy on the stack keeps the callback alive while it runs, even if it destroys
            // the chooser.
            if (const auto more = config_.onMoreColors) more();
        });
        column_->addWidget(tile);
        return;
    }
    if (!plan_.recentRow.empty()) addRow(texts.recentColors(), plan_.recentRow);
    if (!plan_.favoriteRow.empty()) {
        if (!plan_.recentRow.empty()) column_->addSpacing(8);
        addRow(texts.favorites(), plan_.favoriteRow);
    }
    column_->addStretch(1);
    restyle();
}

void BqColorChooser::addRow(const QString& title, const std::vector<BqChooserSwatch>& swatches) {
    auto* header = new QLabel(title, this);
    header->setTextFormat(Qt::PlainText);
    headers_.push_back(header);
    column_->addWidget(header);
    column_->addSpacing(4);
    auto* row = new BqColorSwatchRow(this);
    for (const BqChooserSwatch& s : swatches) {
        const BqSwatchRole role = s.kind == BqChooserSwatchKind::none   ? BqSwatchRole::none
                                  : s.kind == BqChooserSwatchKind::more ? BqSwatchRole::more
                                                                        : BqSwatchRole::color;
        auto* w =
            new BqColorSwatch(role,
                              s.kind == BqChooserSwatchKind::recent || s.kind == BqChooserSwatchKind::favorite
                                  ? std::optional<BqColor>(s.color)
                                  : std::nullopt,
                              row);
        w->setObjectName(s.key);
        w->setSelected(s.selected);
        // The handler outlives this loop, and setSelected and rebuild replace plan_, so it holds
        // its own copy and not a reference into the plan.
        const BqChooserSwatch copy = s;
        w->setOnPressed([this, copy] { onSwatch(copy); });
        row->addSwatch(w);
    }
    rows_.push_back(row);
    column_->addWidget(row);
}

void BqColorChooser::onSwatch(const BqChooserSwatch& swatch) {
    switch (swatch.kind) {
        case BqChooserSwatchKind::none:
            if (config_.onNoColor) config_.onNoColor();
            break;
        case BqChooserSwatchKind::more:
            if (config_.onMoreColors) config_.onMoreColors();
            break;
        case BqChooserSwatchKind::recent:
        case BqChooserSwatchKind::favorite:
            if (config_.onColorChosen) config_.onColorChosen(swatch.color);
            break;
    }
}

void BqColorChooser::restyle() {
    const BqTextStyle style = BqTypography::regular12(this);
    for (QLabel* header : headers_) {
        header->setFont(style.font);
        QPalette qp = header->palette();
        qp.setColor(QPalette::WindowText, style.color.toQColor());
        header->setPalette(qp);
    }
}

void BqColorChooser::changeEvent(QEvent* event) {
    // Texts are put into the widgets only when they are built, so a language change needs a
    // rebuild.
    if (event->type() == QEvent::LanguageChange)
        rebuild();
    else if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        restyle();
    QWidget::changeEvent(event);
}

}  // namespace pebbla::brisquel
