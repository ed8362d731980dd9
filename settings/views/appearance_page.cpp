/*
 * Shows the appearance draft as a form and turns the user's choices back into edits of that draft.
 * The state's `changed` signal runs `refresh()`, which pushes the draft into the controls; a
 * control's handler calls `state->edit()` and leaves the redrawing to the next `refresh()`. The
 * widgets are built once, by the first `refresh()` that finds both a draft and the localized
 * texts. While a save is running the handlers are taken off, so a choice made then edits nothing.
 * The palette cards paint themselves from two palettes, the page's and their own variant's, and
 * sit in a wrapping layout whose height follows its width.
 */
#include "settings/views/page_parts.h"
#include "settings/views/settings_dialog.h"

#include "kits/brisquel/theme/bq_theme.h"
#include "kits/varnholt/controls/vh_interactive.h"
#include "kits/varnholt/fields/vh_select.h"
#include "kits/varnholt/panes/vh_settings_layout.h"
#include "l10n/app_localizations.h"
#include "l10n/language_names.h"
#include "l10n/pebbla_core_localizations.h"
#include "platform/runtime/boundary.h"

#include <QGridLayout>
#include <QPainter>
#include <QPainterPath>

namespace pebbla::settings {

using brisquel::BqBrightness;
using brisquel::BqPalette;
using brisquel::BqThemeMode;
using brisquel::BqThemeVariant;
using varnholt::VhInteractionState;
using varnholt::VhInteractionStates;

namespace {

// The switch has no default, so a compiler that warns about unhandled enum values points out a new
// variant that lacks a label.
QString variantLabel(BqThemeVariant v, const l10n::AppLocalizations& t) {
    switch (v) {
        case BqThemeVariant::standard:
            return t.variantStandard();
        case BqThemeVariant::ocean:
            return t.variantOcean();
        case BqThemeVariant::sage:
            return t.variantSage();
        case BqThemeVariant::lavender:
            return t.variantLavender();
        case BqThemeVariant::peach:
            return t.variantPeach();
        case BqThemeVariant::rose:
            return t.variantRose();
        case BqThemeVariant::mint:
            return t.variantMint();
        case BqThemeVariant::sand:
            return t.variantSand();
        case BqThemeVariant::sky:
            return t.variantSky();
        case BqThemeVariant::terracotta:
            return t.variantTerracotta();
        case BqThemeVariant::mist:
            return t.variantMist();
        case BqThemeVariant::midnight:
            return t.variantMidnight();
        case BqThemeVariant::abyss:
            return t.variantAbyss();
        case BqThemeVariant::forest:
            return t.variantForest();
        case BqThemeVariant::wine:
            return t.variantWine();
        case BqThemeVariant::amethyst:
            return t.variantAmethyst();
        case BqThemeVariant::amber:
            return t.variantAmber();
        case BqThemeVariant::petrol:
            return t.variantPetrol();
        case BqThemeVariant::chocolate:
            return t.variantChocolate();
        case BqThemeVariant::slate:
            return t.variantSlate();
        case BqThemeVariant::moss:
            return t.variantMoss();
    }
    // Reached only by a value outside the cases, such as an integer cast to the enum; the card
    // then has an empty name.
    return {};
}

// One palette variant as a small card: a miniature of its colours, a check mark when chosen, the name.
class VariantSwatch : public varnholt::VhInteractive {
  public:
    // The flow below also counts with this width: a card and its gap take 104 + 8 = 112 px.
    static constexpr int kWidth = 104;
    static constexpr int kPreview = 56;

    VariantSwatch(BqBrightness brightness, BqThemeVariant variant, QWidget* parent)
        : VhInteractive(parent), brightness_(brightness), variant_(variant) {
        // The brightness is part of the object name, so a variant offered in both pickers still
        // gives two different names.
        setObjectName(QStringLiteral("settings-variant-") +
                      (brightness == BqBrightness::light ? QStringLiteral("light") : QStringLiteral("dark")) +
                      u'-' + brisquel::memberName(variant));
        setFixedWidth(kWidth);
        setFocusPolicy(Qt::StrongFocus);
    }
    // The label is moved into `label_` first, so the next lines must read `label_`, not the
    // emptied parameter. It is set again on each refresh, together with the choice.
    void setChosen(bool chosen, QString label) {
        chosen_ = chosen;
        label_ = std::move(label);
        setSemanticLabel(label_);
        setSelected(chosen);
        updateGeometry();
        update();
    }
    // Room for two lines of text is kept even when the name needs one, so cards in the same font
    // are equally high. With a line spacing of 15 px the height is 8 + 56 + 6 + 30 + 8 = 108 px.
    QSize sizeHint() const override {
        const auto style = brisquel::BqTypography::small12(this);
        const QFontMetrics metrics(style.font);
        return {kWidth, 8 + kPreview + 6 + metrics.lineSpacing() * 2 + 8};
    }

  protected:
    // Two palettes are in play: `page` colours the card's frame, name and check mark, `mini`
    // colours the miniature. A variant is therefore previewed in its own colours while its card
    // still fits the theme now in use.
    void paintInteractive(QPainter& p, VhInteractionStates states) override {
        p.setRenderHint(QPainter::Antialiasing);
        const BqPalette page = BqPalette::of(this);
        const BqPalette& mini = brisquel::ThemeBuilder::paletteFor(brightness_, variant_);
        // The chosen card and the focused one share the strong border; the check mark and the bold
        // name tell them apart.
        const bool strong = chosen_ || states.testFlag(VhInteractionState::focused);
        // A pen is centred on the outline, so the 2 px border reaches 1 px beyond it. The inset of
        // 1 px keeps that half inside the widget, where it isn't clipped.
        const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
        QColor border = strong
                            ? page.accentStrong.toQColor()
                            : (states.testFlag(VhInteractionState::hovered) ? page.mutedText.toQColor()
                                                                            : page.controlBorder.toQColor());
        // In high contrast this also replaces the hover colour, so hovering leaves the border as
        // it is there.
        if (page.highContrast && !strong) border = page.dividerStrong.toQColor();
        p.setPen(QPen(border, strong ? 2 : 1));
        p.setBrush(page.background.toQColor());
        p.drawRoundedRect(card, 10, 10);
        // The miniature: the variant's background with a bar, four dots and a longer bar.
        const QRectF preview(8, 8, width() - 16, kPreview);
        p.setPen(QPen(mini.divider.toQColor(), 1));
        p.setBrush(mini.background.toQColor());
        p.drawRoundedRect(preview, 8, 8);
        p.setPen(Qt::NoPen);
        p.setBrush(mini.text.toQColor());
        p.drawRoundedRect(QRectF(preview.left() + 8, preview.top() + 10, 36, 6), 3, 3);
        const QColor dots[] = {mini.accent.toQColor(), mini.accentStrong.toQColor(), mini.card.toQColor(),
                               mini.mutedText.toQColor()};
        // The dots are 10 px wide and start 14 px apart, at x = 16, 30, 44 and 58, which leaves 4
        // px between them.
        for (int i = 0; i < 4; ++i) {
            p.setBrush(dots[i]);
            p.drawEllipse(QRectF(preview.left() + 8 + i * 14, preview.top() + 24, 10, 10));
        }
        p.setBrush(mini.mutedText.toQColor());
        p.drawRoundedRect(QRectF(preview.left() + 8, preview.top() + 42, preview.width() - 16, 5), 2.5, 2.5);
        if (chosen_) {
            // The preview spans x from 8 to 96 on a 104 px card, so the badge spans 76 to 92: 4 px
            // from the right edge and 4 px from the top.
            const QRectF badge(preview.right() - 20, preview.top() + 4, 16, 16);
            p.setBrush(page.accentStrong.toQColor());
            p.drawEllipse(badge);
            QPen tick(page.onAccentStrong.toQColor(), 2);
            tick.setCapStyle(Qt::RoundCap);
            // The pen is set after the disc is drawn; set earlier, it would also outline the disc.
            p.setPen(tick);
            p.drawPolyline(QPolygonF({badge.topLeft() + QPointF(4, 8.5), badge.topLeft() + QPointF(7, 11.5),
                                      badge.topLeft() + QPointF(12, 5)}));
        }
        // The name: at most two lines, centred, cut with an ellipsis.
        auto style =
            chosen_ ? brisquel::BqTypography::style(this, 12, 700) : brisquel::BqTypography::small12(this);
        p.setFont(style.font);
        p.setPen(page.text.toQColor());
        const QFontMetrics metrics(style.font);
        const QRectF textBox(6, preview.bottom() + 6, width() - 12, metrics.lineSpacing() * 2);
        QString shown = label_;
        // The name is measured wrapped but uncut; the extra 1 px absorbs rounding. If it is higher
        // than two lines, it is cut to nearly two line widths: on a 104 px card the box is 92 px
        // wide, so to 92 * 2 - 8 = 176 px. The 8 px are slack for a first line that breaks early
        // at a word.
        if (metrics.boundingRect(textBox.toRect(), Qt::AlignHCenter | Qt::TextWordWrap, label_).height() >
            textBox.height() + 1)
            shown = metrics.elidedText(label_, Qt::ElideRight, int(textBox.width() * 2 - 8));
        p.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, shown);
    }

  private:
    BqBrightness brightness_;
    BqThemeVariant variant_;
    bool chosen_ = false;
    // Empty until the first `setChosen()`, which `refresh()` calls in the same pass that builds
    // the card.
    QString label_;
};

// Swatches in rows that wrap to the width, 8 px apart both ways.
class SwatchFlow : public QWidget {
  public:
    static constexpr int kGap = 8;
    explicit SwatchFlow(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    // Adding a card asks for a new layout but places nothing; the position comes from `arrange()`
    // in `resizeEvent()`. A card made with this flow as its parent is not reparented again.
    void add(QWidget* swatch) {
        swatch->setParent(this);
        items_.push_back(swatch);
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    // A dry run of the placement, so the height promised to the layout and the rows really placed
    // come from the same arithmetic.
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override {
        // Prefers five cards to a row: 5 * 112 = 560 px, while five cards with four gaps need 552
        // px. A sixth would start at 560 and wraps.
        return {5 * (VariantSwatch::kWidth + kGap), heightForWidth(5 * (VariantSwatch::kWidth + kGap))};
    }
    QSize minimumSizeHint() const override {
        // The narrowest form is a single column, with the height that column needs.
        return {VariantSwatch::kWidth, heightForWidth(VariantSwatch::kWidth)};
    }

  protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

  private:
    // Walks the cards in the order they were added and returns the total height; with `place` it
    // also moves them. At a width of 330 the cards start at x = 0, 112 and 224, the third ending
    // at 328; the fourth would end at 440, so it goes to x = 0 of the next row.
    int arrange(int width, bool place) const {
        int x = 0, y = 0, rowHeight = 0;
        for (auto* item : items_) {
            const QSize size = item->sizeHint();
            // The test `x > 0` keeps the first card of a row where it is even when it is wider
            // than the flow; without it, such a card would leave an empty row above itself.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += rowHeight + kGap;
                rowHeight = 0;
            }
            if (place) item->setGeometry(x, y, size.width(), size.height());
            x += size.width() + kGap;
            rowHeight = std::max(rowHeight, size.height());
        }
        // The last row's height is added without a gap below it, and a flow without cards is 0
        // high.
        return items_.empty() ? 0 : y + rowHeight;
    }
    // Not owned: the cards are children of this widget and go with it.
    std::vector<QWidget*> items_;
};

class AppearancePage : public QWidget {
  public:
    explicit AppearancePage(SettingsSectionState<AppearanceSettings>& state, QWidget* parent)
        : QWidget(parent), state_(&state) {
        column_ = pageColumn(this, 16);
        // With the page as the context object, the connection ends when the page is destroyed.
        connect(&state, &SettingsSectionNotifier::changed, this,
                runtime::guarded(runtime::area::configuracoes, u"falha ao mostrar a aparência",
                                 [this] { refresh(); }));
        // Covers a draft that was read before the page was opened; if there is none yet, this
        // returns early and the next `changed` does the work.
        refresh();
    }

  private:
    void build() {
        const auto& t = l10n::AppLocalizations::of(this);
        column_->addWidget(pageLabel(this, PageText::caption, t.appearanceSyncHint()));

        // Options carry the enum's integer value. `refresh()` selects by that integer and the
        // handlers cast it back, so both sides must use the same enum.
        theme_ = new varnholt::VhSelect({{int(BqThemeMode::light), t.themeModeLight()},
                                         {int(BqThemeMode::dark), t.themeModeDark()},
                                         {int(BqThemeMode::system), t.themeModeSystem()},
                                         {int(BqThemeMode::scheduled), t.themeModeScheduled()}},
                                        std::nullopt, {}, t.settingTheme());
        theme_->setObjectName(QStringLiteral("settings-theme"));
        auto* themeBox = new QWidget(this);
        auto* themeColumn = pageColumn(themeBox, 6);
        themeColumn->addWidget(new varnholt::SettingsField(t.settingTheme(), std::nullopt, theme_, themeBox));
        themeDescription_ = pageLabel(themeBox, PageText::secondary);
        themeDescription_->setObjectName(QStringLiteral("settings-theme-description"));
        themeColumn->addWidget(themeDescription_);
        column_->addWidget(themeBox);

        // The order of these two calls is the order on the page, because `buildPicker()` appends
        // to the page's column itself.
        lightPicker_ = buildPicker(BqBrightness::light, t.lightThemeVariant());
        darkPicker_ = buildPicker(BqBrightness::dark, t.darkThemeVariant());

        const auto& core = l10n::PebblaCoreLocalizations::of(this);
        std::vector<varnholt::VhSelectOption> languages;
        for (auto language : l10n::allAppLanguages())
            languages.push_back({int(language), l10n::appLanguageDisplayName(core, language)});
        language_ = new varnholt::VhSelect(std::move(languages), std::nullopt, {}, t.settingLanguage());
        language_->setObjectName(QStringLiteral("settings-language"));
        column_->addWidget(new varnholt::SettingsField(t.settingLanguage(), std::nullopt, language_, this));

        std::vector<varnholt::VhSelectOption> fonts;
        for (auto family : brisquel::allFontFamilies())
            fonts.push_back({int(family), brisquel::fontFamilyName(family)});
        font_ = new varnholt::VhSelect(std::move(fonts), std::nullopt, {}, t.settingFont());
        font_->setObjectName(QStringLiteral("settings-font"));
        column_->addWidget(new varnholt::SettingsField(t.settingFont(), std::nullopt, font_, this));

        sample_ = pageLabel(this, PageText::sample);
        sample_->setObjectName(QStringLiteral("settings-font-sample"));
        column_->addWidget(sample_);
        column_->addStretch(1);
        built_ = true;
    }

    // Returns the box that holds both heading and cards, so that hiding it in `refresh()` hides
    // the whole picker. The cards of both pickers are collected in `swatches_`.
    QWidget* buildPicker(BqBrightness brightness, const QString& heading) {
        auto* picker = new QWidget(this);
        auto* column = pageColumn(picker, 8);
        column->addWidget(pageLabel(picker, PageText::bold, heading));
        auto* flow = new SwatchFlow(picker);
        const auto choices = brightness == BqBrightness::light ? brisquel::lightVariantChoices()
                                                               : brisquel::darkVariantChoices();
        for (auto variant : choices) {
            auto* swatch = new VariantSwatch(brightness, variant, flow);
            swatches_.push_back({brightness, variant, swatch});
            flow->add(swatch);
        }
        column->addWidget(flow);
        column_->addWidget(picker);
        return picker;
    }

    void refresh() {
        const auto& value = state_->value();
        if (!value.draft) return;  // nothing to show until the first read
        // A page the dialog replaced (a new language builds it again) is out of the window until it goes.
        if (!l10n::AppLocalizations::maybeOf(this)) return;
        // Built here rather than in the constructor because the labels need the localized texts,
        // which the check above has just found.
        if (!built_) build();
        const auto& t = l10n::AppLocalizations::of(this);
        const AppearanceSettings draft = *value.draft;
        const bool enabled = value.status != SettingsSaveStatus::saving;
        // The handlers capture this pointer and not the page.
        auto* state = state_;
        // Wraps a change of one field into a handler for a select. The change is applied to the
        // draft that `edit()` passes in, not to the one copied above, so picking a font doesn't
        // put back an older language.
        auto editor = [state](auto change) {
            return runtime::guarded(
                runtime::area::configuracoes, u"falha ao editar a aparência",
                [state, change](const QVariant& v) {
                    state->edit([&](const AppearanceSettings& d) { return change(d, v.toInt()); });
                });
        };
        theme_->setValue(int(draft.themeMode));
        // Both branches are spelled out as `std::function` because the conditional operator needs
        // one common type. The empty one switches editing off during a save, while the value set
        // above stays visible.
        theme_->setOnChanged(
            enabled ? std::function<void(const QVariant&)>(editor([](AppearanceSettings d, int v) {
                d.themeMode = BqThemeMode(v);
                return d;
            }))
                    : std::function<void(const QVariant&)>());
        language_->setValue(int(draft.language));
        language_->setOnChanged(
            enabled ? std::function<void(const QVariant&)>(editor([](AppearanceSettings d, int v) {
                d.language = l10n::AppLanguages(v);
                return d;
            }))
                    : std::function<void(const QVariant&)>());
        font_->setValue(int(draft.fontFamily));
        font_->setOnChanged(
            enabled ? std::function<void(const QVariant&)>(editor([](AppearanceSettings d, int v) {
                d.fontFamily = brisquel::BqFontFamily(v);
                return d;
            }))
                    : std::function<void(const QVariant&)>());

        switch (draft.themeMode) {
            case BqThemeMode::light:
                themeDescription_->setText(t.themeModeLightDescription());
                break;
            case BqThemeMode::dark:
                themeDescription_->setText(t.themeModeDarkDescription());
                break;
            case BqThemeMode::system:
                themeDescription_->setText(t.themeModeSystemDescription());
                break;
            case BqThemeMode::scheduled:
                themeDescription_->setText(scheduledDescription(t));
                break;
        }
        // Light mode hides the dark picker and dark mode the light one; system and scheduled show
        // both, since either brightness can come up.
        lightPicker_->setVisible(draft.themeMode != BqThemeMode::dark);
        darkPicker_->setVisible(draft.themeMode != BqThemeMode::light);
        for (auto& entry : swatches_) {
            // Light and dark have their own choice, so two cards are marked at once, one in each
            // picker, even if the other picker is hidden.
            const auto chosen =
                entry.brightness == BqBrightness::light ? draft.lightThemeVariant : draft.darkThemeVariant;
            entry.swatch->setChosen(entry.variant == chosen, variantLabel(entry.variant, t));
            if (enabled) {
                // Copied because `entry` refers to an element of `swatches_` inside this loop,
                // while the handler lives on after it.
                const auto brightness = entry.brightness;
                const auto variant = entry.variant;
                entry.swatch->setOnPressed(runtime::guarded(
                    runtime::area::configuracoes, u"falha ao editar a aparência",
                    [state, brightness, variant] {
                        state->edit([&](AppearanceSettings d) {
                            (brightness == BqBrightness::light ? d.lightThemeVariant : d.darkThemeVariant) =
                                variant;
                            return d;
                        });
                    }));
            } else {
                entry.swatch->setOnPressed({});
            }
        }
        // The sample follows the language in the draft, not the one the page's labels are in.
        sample_->setText(fontSampleFor(draft.language));
        QFont font = brisquel::BqTypography::styleForFamily(draft.fontFamily).font;
        // A fixed size, so that changing the family doesn't also change the size the family's
        // style came with.
        font.setPixelSize(16);
        sample_->setFont(font);
    }

    struct SwatchEntry {
        BqBrightness brightness;
        BqThemeVariant variant;
        VariantSwatch* swatch;
    };
    // Not owned. The page and its handlers keep the bare pointer, so the state has to outlive
    // them.
    SettingsSectionState<AppearanceSettings>* state_;
    QVBoxLayout* column_;
    // The controls below are null until this is true, so code that touches them belongs after the
    // `build()` call in `refresh()`.
    bool built_ = false;
    varnholt::VhSelect* theme_ = nullptr;
    QLabel* themeDescription_ = nullptr;
    QWidget* lightPicker_ = nullptr;
    QWidget* darkPicker_ = nullptr;
    std::vector<SwatchEntry> swatches_;
    varnholt::VhSelect* language_ = nullptr;
    varnholt::VhSelect* font_ = nullptr;
    QLabel* sample_ = nullptr;
};

}  // namespace

// The page belongs to `parent`; `state` is kept by address and must outlive it.
QWidget* buildAppearancePage(SettingsSectionState<AppearanceSettings>& state, QWidget* parent) {
    return new AppearancePage(state, parent);
}

}  // namespace pebbla::settings
