/*
 * Builds the list of keyboard shortcuts, filters it by label and paints it under a search field
 * inside a dialog. The view keeps the full list and a filtered copy; typing in the field rebuilds
 * the copy, which then drives the height, the painting and the nothing-found text. Rows are
 * painted by hand rather than being widgets, so the height calculation and the paint loop must
 * walk titles, rows and gaps in the same way.
 */
#include "shell/home/shortcut_help_dialog.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/fields/vh_search_field.h"
#include "l10n/app_localizations.h"
#include "l10n/varnholt_localizations.h"
#include "shell/home/home_commands.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace pebbla::shell {

using brisquel::BqPalette;
namespace BqTypography = brisquel::BqTypography;

namespace {
// Used by both listHeight() and paintEvent(). A title takes a full row, just as an entry does.
constexpr int kRowHeight = 28;
constexpr int kSectionGap = 8;
constexpr int kFieldGap = 12;
constexpr int kNothingFoundMargin = 24;
constexpr int kChipPadX = 6;
constexpr int kChipPadY = 2;
constexpr double kChipRadius = 4;

// Takes the keys from the command itself, so the help shows the same pair that
// homeCommandShortcut() gives its other callers.
ShortcutHelpEntry entry(QString label, HomeCommand command) {
    return {std::move(label), homeCommandShortcut(command)};
}
}  // namespace

// The order written here is the order on screen. Labels are resolved during this call and stored
// as plain strings. A command has to be added here by hand to appear in the help.
std::vector<ShortcutHelpSection> shortcutHelpSections(const l10n::AppLocalizations& app,
                                                      const l10n::VarnholtLocalizations& kit) {
    return {
        {kit.menuFile(),
         {entry(app.newNoteMenu(), HomeCommand::newNote),
          entry(app.settingsEllipsis(), HomeCommand::settings),
          entry(app.closeWindow(), HomeCommand::closeWindow), entry(app.quitPebbla(), HomeCommand::quit)}},
        {kit.menuEdit(), {entry(kit.menuSearch(), HomeCommand::search)}},
        {app.noteMenu(),
         {entry(app.pin(), HomeCommand::pinOrUnpin), entry(app.dictateEllipsis(), HomeCommand::dictate),
          entry(app.copyNotesAsTextAction(), HomeCommand::copyAsText),
          entry(app.moveToTrash(), HomeCommand::moveToTrash),
          entry(app.deleteForeverEllipsis(), HomeCommand::deleteForever),
          entry(app.emptyTrashEllipsis(), HomeCommand::emptyTrash)}},
        {kit.menuView(),
         {entry(app.board(), HomeCommand::board), entry(app.trash(), HomeCommand::trash),
          entry(app.showPrivateNotes(), HomeCommand::togglePrivateNotes),
          entry(app.sidebar(), HomeCommand::sidebar),
          entry(app.fullWidthEditor(), HomeCommand::fullWidthEditor),
          entry(app.biggerText(), HomeCommand::biggerText),
          entry(app.smallerText(), HomeCommand::smallerText),
          entry(app.actualSize(), HomeCommand::actualSize),
          entry(kit.menuFullScreen(), HomeCommand::fullScreen)}},
        {kit.menuHelp(), {entry(kit.keyboardShortcuts(), HomeCommand::keyboardShortcuts)}},
    };
}

// Section titles are not searched: a filter that matches only a title finds nothing. A blank
// filter keeps every entry. For example, " TRASH " becomes "trash" and keeps a label such as
// "Empty trash".
std::vector<ShortcutHelpSection> filterShortcutHelp(const std::vector<ShortcutHelpSection>& sections,
                                                    const QString& filter) {
    const QString wanted = filter.trimmed().toLower();
    std::vector<ShortcutHelpSection> out;
    for (const auto& section : sections) {
        ShortcutHelpSection kept{section.title, {}};
        for (const auto& e : section.entries) {
            if (wanted.isEmpty() || e.label.toLower().contains(wanted)) kept.entries.push_back(e);
        }
        // An empty result must mean that no entry matched, because the view tests shown_.empty()
        // to choose the nothing-found text.
        if (!kept.entries.empty()) out.push_back(std::move(kept));
    }
    return out;
}

// shown_ is copied from the member sections_, not from the parameter, which has already been moved
// from. This relies on sections_ being declared before shown_ in the class.
ShortcutHelpView::ShortcutHelpView(std::vector<ShortcutHelpSection> sections, QWidget* parent)
    : QWidget(parent),
      sections_(std::move(sections)),
      shown_(sections_),
      search_(new varnholt::VhSearchField(this)) {
    setObjectName(QStringLiteral("shortcut-help"));
    search_->setObjectName(QStringLiteral("shortcut-help-filter"));
    search_->setHintText(l10n::VarnholtLocalizations::of(this).filterShortcuts());
    search_->setAutofocus(true);
    search_->setOnChanged([this](const QString& text) { setFilter(text); });
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Filters the full list again each time, never the previous result, so shortening the filter
// brings rows back. The filter is stored as typed; trimming happens in filterShortcutHelp(). The
// layout must be told because the height follows the number of rows, and the explicit repaint
// covers a change of rows that leaves the size the same.
void ShortcutHelpView::setFilter(const QString& filter) {
    filter_ = filter;
    shown_ = filterShortcutHelp(sections_, filter_);
    updateGeometry();
    update();
}

std::vector<QString> ShortcutHelpView::shownLabels() const {
    std::vector<QString> out;
    for (const auto& s : shown_) {
        for (const auto& e : s.entries) out.push_back(e.label);
    }
    return out;
}

int ShortcutHelpView::listTop() const {
    return search_->sizeHint().height() + kFieldGap;
}

// Sections with 4 and 1 entries take 28 * 5 + 8 + 28 * 2 = 204 pixels. The gap goes only between
// sections, so the first one starts directly at listTop(). With nothing found, the height is one
// line of text, rounded up, plus a margin above and below: a line of 18.2 gives 24 * 2 + 19 = 67.
int ShortcutHelpView::listHeight() const {
    if (shown_.empty()) {
        const QFontMetricsF fm(BqTypography::body14(this).font);
        return kNothingFoundMargin * 2 + int(std::ceil(fm.height()));
    }
    int h = 0;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        if (i > 0) h += kSectionGap;
        h += kRowHeight * int(1 + shown_[i].entries.size());
    }
    return h;
}

QSize ShortcutHelpView::sizeHint() const {
    return {480, heightForWidth(480)};
}

QSize ShortcutHelpView::minimumSizeHint() const {
    return {240, heightForWidth(240)};
}

// The width does not matter: titles and labels are elided to one line instead of wrapping, so a
// narrower view is no taller.
int ShortcutHelpView::heightForWidth(int) const {
    return listTop() + listHeight();
}

bool ShortcutHelpView::event(QEvent* event) {
    // The search field is in no layout, so it is placed by hand across the full width. Its height
    // must match what listTop() reserves, or it would overlap the first title or leave a wrong
    // gap.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Polish) {
        search_->setGeometry(0, 0, width(), search_->sizeHint().height());
    }
    // The field's height and the nothing-found line can change with the font, so the cached size
    // hints have to be dropped.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LocaleChange) updateGeometry();
    return QWidget::event(event);
}

// Advances y by the same steps as listHeight(); changing one without the other would cut off the
// last rows or leave empty space.
void ShortcutHelpView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const BqPalette palette = BqPalette::of(this);
    const int top = listTop();
    if (shown_.empty()) {
        p.setFont(BqTypography::body14(this).font);
        p.setPen(palette.mutedText.toQColor());
        p.drawText(QRect(0, top, width(), listHeight()), Qt::AlignCenter,
                   l10n::VarnholtLocalizations::of(this).nothingFound());
        return;
    }
    const QFont titleFont = BqTypography::strong14(this).font;
    const QFont labelFont = BqTypography::body14(this).font;
    const QFont capsFont = BqTypography::small12(this).font;
    const QFontMetricsF capsMetrics(capsFont);
    const QFontMetricsF labelMetrics(labelFont);
    int y = top;
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        if (i > 0) y += kSectionGap;
        const auto& section = shown_[i];
        p.setFont(titleFont);
        p.setPen(palette.mutedText.toQColor());
        p.drawText(QRect(0, y, width(), kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(titleFont).elidedText(section.title, Qt::ElideRight, width()));
        y += kRowHeight;
        for (const auto& e : section.entries) {
            const QString caps = varnholt::shortcutText(e.shortcut, this);
            // With a text 40.3 wide and 14.6 high, the chip is 41 + 12 = 53 by 15 + 4 = 19. In a
            // view 480 wide it starts at x = 427, and 4.5 below the top of its row.
            const double chipW = std::ceil(capsMetrics.horizontalAdvance(caps)) + 2 * kChipPadX;
            const double chipH = std::ceil(capsMetrics.height()) + 2 * kChipPadY;
            const QRectF chip(width() - chipW, y + (kRowHeight - chipH) / 2.0, chipW, chipH);
            p.setPen(Qt::NoPen);
            p.setBrush((palette.highContrast ? palette.surfaceAlt2 : palette.surfaceAlt).toQColor());
            p.drawRoundedRect(chip, kChipRadius, kChipRadius);
            if (palette.highContrast) {
                p.setPen(QPen(palette.dividerStrong.toQColor(), 1));
                p.setBrush(Qt::NoBrush);
                // Moving the outline in by half a pixel keeps the one-pixel pen inside the filled
                // chip instead of straddling its edge.
                p.drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), kChipRadius, kChipRadius);
            }
            p.setFont(capsFont);
            p.setPen(palette.text.toQColor());
            p.drawText(chip, Qt::AlignCenter, caps);
            p.setFont(labelFont);
            p.setPen(palette.text.toQColor());
            // The label ends 12 pixels before the chip: a chip starting at 427 leaves 415. In a
            // very narrow view the difference can be negative, and the clamp turns that into an
            // empty width.
            const int labelWidth = std::max(0, int(chip.left()) - 12);
            p.drawText(QRect(0, y, labelWidth, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       labelMetrics.elidedText(e.label, Qt::ElideRight, labelWidth));
            y += kRowHeight;
        }
    }
}

// The catalogues come from `context` because the new view has no parent yet. Its labels are fixed
// from here on; the filter only chooses among them.
brisquel::BqRoute showShortcutHelpDialog(QWidget* context) {
    const auto& app = l10n::AppLocalizations::of(context);
    const auto& kit = l10n::VarnholtLocalizations::of(context);
    varnholt::VhDialog::Options options;
    options.title = kit.keyboardShortcuts();
    auto* view = new ShortcutHelpView(shortcutHelpSections(app, kit));
    // Built before it has a place in the window: the hint comes from the window's catalogue.
    view->searchField()->setHintText(kit.filterShortcuts());
    options.content = view;
    options.size = varnholt::VhDialogSize::medium;
    return varnholt::pushVhDialog(context, std::move(options));
}

}  // namespace pebbla::shell
