/*
 * Builds the dictation page of the settings and the dialog in which a provider's key and model are
 * entered. The section rebuilds its column from the settings model when that model reports a
 * change or the language switches; its handlers change the model in detached coroutines and leave
 * showing the new state to that signal. Adding a provider goes through a chooser into the same
 * dialog as editing, and that dialog writes through callbacks instead of knowing the section.
 * Coroutines keep a QPointer across their waits, because the widget may be gone when they resume.
 * `buildDictationSection` lets sections under one dialog share one model.
 */
#include "dictation/views/dictation_settings_section.h"

#include "kits/brisquel/controls/bq_painters.h"
#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/fields/vh_select.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "kits/varnholt/panes/vh_settings_layout.h"
#include "l10n/localization_scope.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"
#include "settings/views/page_parts.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace pebbla::dictation {

using settings::pageLabel;
using settings::PageText;
using varnholt::VhButtonKind;
using varnholt::VhDialogAction;

namespace {

constexpr QStringView kArea = runtime::area::ditado;

// An icon of the kit as a mark beside a line (not a control).
class IconMark : public QWidget {
  public:
    IconMark(brisquel::BqIcons icon, int size, QWidget* parent) : QWidget(parent), icon_(icon), size_(size) {
        setFixedSize(size, size);
        // The mark also sits inside the pressable provider choices, where a click on the logo has
        // to reach the choice beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        brisquel::BqThemeHub::repaintOnChange(this);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The palette is looked up while painting, so the repaint requested in the constructor is
        // enough to follow a theme change.
        brisquel::BqIcon::sized(this, icon_, size_, brisquel::BqPalette::of(this).text)
            .paint(p, QRectF(rect()));
    }

  private:
    brisquel::BqIcons icon_;
    int size_;
};

brisquel::BqIcons logoOf(AiProvider provider) {
    // With no default case, a compiler that checks enum switches can point out a provider added
    // later. The microphone is the fallback for values outside the cases.
    switch (provider) {
        case AiProvider::openai:
            return brisquel::BqIcons::openaiAiIconLogo;
        case AiProvider::groq:
            return brisquel::BqIcons::groqAiIconLogo;
        case AiProvider::mistral:
            return brisquel::BqIcons::mistralAiIconLogo;
    }
    return brisquel::BqIcons::microphone;
}

QString descriptionOf(AiProvider provider, const l10n::AppLocalizations& t) {
    switch (provider) {
        case AiProvider::openai:
            return t.providerDescriptionOpenAi();
        case AiProvider::groq:
            return t.providerDescriptionGroq();
        case AiProvider::mistral:
            return t.providerDescriptionMistral();
    }
    return {};
}

// Empties the column for a rebuild, which may have been set off by a control inside it. Deleting
// that control at once would destroy it during its own callback, so widgets are hidden now and
// deleted later. Hiding also keeps them off the screen until then and lets restoreFocus() tell old
// from new.
void clearColumn(QVBoxLayout* column) {
    while (auto* item = column->takeAt(0)) {
        if (auto* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // Frees the layout item, which for a widget is just the wrapper and for a spacing is the
        // spacer itself; the widget has its own deferred deletion.
        delete item;
    }
}

QHBoxLayout* rowLayout(QWidget* box, int spacing) {
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// One entry of the add-provider chooser: logo, name and what the provider does.
class ProviderChoice : public varnholt::VhInteractive {
  public:
    ProviderChoice(AiProvider provider, const l10n::AppLocalizations& t, std::function<void()> press,
                   QWidget* parent)
        : VhInteractive(parent) {
        setObjectName(QStringLiteral("dictation-add-") + memberName(provider));
        setSemanticLabel(displayName(provider));
        auto* row = rowLayout(this, 12);
        row->setContentsMargins(10, 8, 10, 8);
        row->addWidget(new IconMark(logoOf(provider), 24, this), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* name = pageLabel(this, PageText::bold, displayName(provider));
        // The labels cover much of the choice, so they let the mouse through; otherwise the text
        // would take the hover and the click.
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(name);
        auto* detail = pageLabel(this, PageText::secondary, descriptionOf(provider, t));
        detail->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        setOnPressed(std::move(press));
    }

  protected:
    void paintInteractive(QPainter& painter, varnholt::VhInteractionStates states) override {
        const auto palette = brisquel::BqPalette::of(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen of width 1 is centred on its path, so the half-pixel inset keeps the border sharp
        // and inside the widget: for a width of 200 the path runs from 0.5 to 199.5 and the line
        // covers 0 to 200.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (states & varnholt::VhInteractionState::hovered)
            painter.setBrush(palette.hoverOverlay().toQColor());
        else
            painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette.divider.toQColor(), 1));
        painter.drawRoundedRect(box, 8, 8);
        if (states & varnholt::VhInteractionState::focused)
            varnholt::paintFocusRing(painter, box, 8, palette);
    }
};

}  // namespace

// ---- texts ----

DictationSystem runningDictationSystem() {
#if defined(Q_OS_MACOS)
    return DictationSystem::macos;
#elif defined(Q_OS_WIN)
    return DictationSystem::windows;
#else
    // Builds for other systems, such as the BSDs, count as Linux here as well.
    return DictationSystem::linux;
#endif
}

QString vaultStatusText(const std::optional<platform::VaultStatus>& status, DictationSystem system,
                        const l10n::AppLocalizations& texts) {
    // No status means the vault has not reported yet, which is not a problem to tell: the text
    // stays empty.
    if (!status) return {};
    if (status->ok()) {
        switch (system) {
            case DictationSystem::macos:
                return texts.vaultMacKeychain();
            case DictationSystem::windows:
                return texts.vaultWindowsEncrypted();
            case DictationSystem::linux:
                return texts.vaultLinuxKeyring();
        }
    }
    // The dereference relies on a status that is not ok naming its problem. The missing keyring
    // has its own text because the user can act on it; other problems share a general one.
    if (*status->problem == platform::VaultProblem::noKeyring) return texts.vaultLinuxNeedsKeyring();
    return texts.vaultUnavailable();
}

QString recorderStatusText(const RecorderCheck& check, DictationSystem system,
                           const l10n::AppLocalizations& texts) {
    if (check.ready()) {
        QString text = texts.microphoneReady();
        // On macOS a ready recorder still gets a second sentence about the permission, joined with
        // a space.
        if (system == DictationSystem::macos) text += u' ' + texts.microphoneMacPermissionHint();
        return text;
    }
    switch (*check.problem) {
        case DictationRecorderProblem::permissionDenied:
            return texts.microphonePermissionDenied();
        case DictationRecorderProblem::noInputDevice:
            return texts.microphoneNone();
        case DictationRecorderProblem::missingTools: {
            QString text = texts.recorderToolsMissing();
            // The tools are named if they are known: for two tools a and b the general sentence is
            // followed by one listing "a, b". With an empty list the general sentence stands
            // alone.
            if (!check.missingTools.isEmpty())
                text += u' ' + texts.recorderToolsMissingList(check.missingTools.join(QStringLiteral(", ")));
            return text;
        }
        case DictationRecorderProblem::unsupported:
            return texts.recordingUnsupported();
    }
    return {};
}

// A placeholder for the empty key field. It is not a check: nothing here compares a typed key with
// it, so a key of another form can still be saved.
QString keyFormatHint(AiProvider provider) {
    switch (provider) {
        case AiProvider::openai:
            return QStringLiteral("sk-…");
        case AiProvider::groq:
            return QStringLiteral("gsk_…");
        case AiProvider::mistral:
            // Mistral's keys have no fixed beginning.
            return QStringLiteral("…");
    }
    return QStringLiteral("…");
}

void showOutcomeToast(varnholt::VhToastQueue* toasts, QWidget* context, const QString& message, bool error) {
    // The toast queue is optional; without it, or without a widget to show the toast over, the
    // outcome is dropped silently.
    if (!toasts || !context) return;
    varnholt::VhToastOptions options;
    options.kind = error ? varnholt::VhToastKind::error : varnholt::VhToastKind::success;
    toasts->show(context, message, options);
}

// ---- the section ----

DictationSection::DictationSection(DictationSectionServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("dictation-section"));
    column_ = settings::pageColumn(this);
    // With `this` as the context object the connection ends together with the section, so the
    // captured pointer cannot be used after its destruction.
    connect(services_.model, &DictationSettingsModel::changed, this,
            runtime::guarded(kArea, u"falha ao mostrar o ditado", [this] { refresh(); }));
    // A shared model may have finished loading before this section existed, and then no `changed`
    // signal would come to fill the column.
    refresh();
}

// Launches a task that nobody waits for. `what` is a view and not a copy, so pass a literal, as
// the callers here do: its text must still exist if the task fails later.
void DictationSection::start(QCoro::Task<void> task, QStringView what) {
    runtime::startDetached(kArea, what, std::move(task));
}

void DictationSection::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Labels hold copies of their texts, so a new language takes a rebuild.
    if (event->type() == QEvent::LanguageChange) refresh();
}

// A status that is not good swaps the given icon for the warning sign. The text label's name is
// derived from the key: "dictation-vault-status" for the line gives "dictation-vault-status-text"
// for its label.
QWidget* DictationSection::statusLine(bool good, brisquel::BqIcons goodIcon, const QString& text,
                                      const QString& key) {
    auto* box = new QWidget(this);
    box->setObjectName(key);
    auto* row = rowLayout(box, 8);
    row->addWidget(new IconMark(good ? goodIcon : brisquel::BqIcons::warning, 18, box), 0, Qt::AlignTop);
    auto* label = pageLabel(box, PageText::body, text);
    label->setObjectName(key + QStringLiteral("-text"));
    row->addWidget(label, 1);
    return box;
}

QWidget* DictationSection::providerRow(const ProviderRow& row) {
    const auto& t = l10n::AppLocalizations::of(this);
    // Copied out because the callbacks below run long after `row`, a reference into the model's
    // data, may have become invalid.
    const AiProvider provider = row.provider;
    const QString name = memberName(provider);
    const QString shown = displayName(provider);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("dictation-row-") + name);
    auto* line = rowLayout(box, 12);
    line->addWidget(new IconMark(logoOf(provider), 24, box), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(pageLabel(box, PageText::bold, shown));
    // A row without a model of its own shows the provider's default, the same one the dialog gives
    // as a hint.
    const QString model = row.model ? *row.model : defaultModel(provider);
    auto* detail = pageLabel(box, PageText::secondary,
                             t.providerRowModel(model) + QStringLiteral(" · ") +
                                 (row.hasKey() ? t.providerKeySaved() : t.providerNoKey()));
    detail->setObjectName(QStringLiteral("dictation-detail-") + name);
    texts->addWidget(detail);
    line->addLayout(texts, 1);

    QPointer<DictationSection> self(this);
    auto* toggle = new varnholt::VhSwitch(
        row.enabled,
        runtime::guarded(kArea, u"falha ao ligar o provedor",
                         [self, provider](bool on) {
                             if (self)
                                 self->start(self->runOrToast(self->model().setProviderEnabled(provider, on)),
                                             u"falha ao ligar o provedor");
                         }),
        t.useProviderAction(shown), box);
    // The names are built from the provider and not from the row's position. They stay the same
    // across rebuilds, which is how refresh() finds a control again after rows were added or
    // removed.
    toggle->setObjectName(QStringLiteral("dictation-switch-") + name);
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    auto* edit =
        new varnholt::VhIconButton(brisquel::BqIcons::editPen, t.editProviderAction(shown),
                                   runtime::guarded(kArea, u"falha ao editar o provedor",
                                                    [self, provider] {
                                                        if (self)
                                                            self->start(self->editProvider(provider, false),
                                                                        u"falha ao editar o provedor");
                                                    }),
                                   28, box);
    edit->setObjectName(QStringLiteral("dictation-edit-") + name);
    line->addWidget(edit, 0, Qt::AlignVCenter);
    auto* remove = new varnholt::VhIconButton(
        brisquel::BqIcons::trashCan, t.removeProviderAction(shown),
        runtime::guarded(kArea, u"falha ao remover o provedor",
                         [self, provider] {
                             if (self)
                                 self->start(self->removeProvider(provider), u"falha ao remover o provedor");
                         }),
        28, box);
    remove->setObjectName(QStringLiteral("dictation-remove-") + name);
    line->addWidget(remove, 0, Qt::AlignVCenter);
    return box;
}

void DictationSection::refresh() {
    // Without localizations in reach there are no texts to build with, so the column stays as it
    // is until a later change or language event calls this again.
    if (!l10n::AppLocalizations::maybeOf(this)) return;
    // Every change rebuilds the rows; the control that had the focus gets it back in its new form, so a
    // switch toggled from the keyboard does not drop the focus out of the section.
    QString focusedKey;
    // The name has to be read before rebuild(), because hiding the old control takes its focus
    // away. isAncestorOf() covers the same window only, so focus in a dialog above the section is
    // left alone. A control without a name gives an empty key and nothing is restored.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focusedKey = focused->objectName();
    rebuild();
    if (!focusedKey.isEmpty()) restoreFocus(focusedKey);
}

void DictationSection::rebuild() {
    const auto& t = l10n::AppLocalizations::of(this);
    const auto& model = *services_.model;
    clearColumn(column_);
    // The model has three states here: still loading shows the progress bar, failed shows the
    // message, and loaded continues to the full page. The first two return early, so the code
    // after them may rely on loaded settings.
    if (!model.loaded() && !model.failed()) {
        auto* progress = new brisquel::BqLinearProgress(QString(), this);
        progress->setObjectName(QStringLiteral("dictation-loading"));
        column_->addWidget(progress);
        // The stretch takes up the remaining height and keeps the short content at the top.
        column_->addStretch(1);
        return;
    }
    if (model.failed()) {
        auto* failed = pageLabel(this, PageText::body, t.dictationSettingsLoadFailed());
        failed->setObjectName(QStringLiteral("dictation-load-failed"));
        column_->addWidget(failed);
        column_->addStretch(1);
        return;
    }
    QPointer<DictationSection> self(this);

    column_->addWidget(pageLabel(this, PageText::body, t.dictationFeatureDescription()));
    column_->addSpacing(20);
    column_->addWidget(pageLabel(this, PageText::heading, t.dictationStatusHeading()));
    column_->addSpacing(8);
    // Until the recorder has been checked there is no status line, rather than one that claims a
    // problem.
    if (const auto& check = model.recorderCheck()) {
        column_->addWidget(statusLine(check->ready(), brisquel::BqIcons::microphone,
                                      recorderStatusText(*check, services_.system, t),
                                      QStringLiteral("dictation-recorder-status")));
        // The button is limited to a denied permission, the problem that a system settings page
        // can lift.
        if (check->problem == DictationRecorderProblem::permissionDenied) {
            // One flag picks both the button's text and the address, so the two cannot disagree.
            const bool windows = services_.system == DictationSystem::windows;
            auto* open = new varnholt::VhButton(
                windows ? t.openPrivacySettings() : t.openSystemSettings(),
                runtime::guarded(kArea, u"falha ao abrir os ajustes do microfone",
                                 [self, windows] {
                                     // `openLink` is an optional service; without it the press
                                     // does nothing.
                                     if (!self || !self->services_.openLink) return;
                                     auto opening =
                                         self->services_.openLink(microphonePrivacySettingsUrl(windows));
                                     // startDetached() is given a Task<void>, while opening the
                                     // link answers a bool, so a small coroutine waits for it and
                                     // drops the answer. The task goes in as a parameter, which
                                     // lives in the coroutine frame. A capture would live in the
                                     // temporary lambda object, which is gone as soon as this
                                     // statement ends.
                                     runtime::startDetached(kArea, u"falha ao abrir os ajustes do microfone",
                                                            [](QCoro::Task<bool> task) -> QCoro::Task<void> {
                                                                co_await std::move(task);
                                                            }(std::move(opening)));
                                 }),
                VhButtonKind::secondary, this);
            open->setObjectName(QStringLiteral("dictation-open-mic-settings"));
            column_->addSpacing(8);
            column_->addWidget(open, 0, Qt::AlignLeft);
        }
        column_->addSpacing(8);
    }
    if (const auto& status = model.vaultStatus()) {
        column_->addWidget(statusLine(status->ok(), brisquel::BqIcons::lock,
                                      vaultStatusText(status, services_.system, t),
                                      QStringLiteral("dictation-vault-status")));
        column_->addSpacing(8);
    }
    column_->addSpacing(12);

    auto* enabled = new varnholt::VhSwitch(
        model.dictationEnabled(),
        runtime::guarded(kArea, u"falha ao ligar o ditado",
                         [self](bool on) {
                             if (self)
                                 self->start(self->runOrToast(self->model().setDictationEnabled(on)),
                                             u"falha ao ligar o ditado");
                         }),
        t.dictationEnabledTitle(), this);
    enabled->setObjectName(QStringLiteral("dictation-enabled"));
    column_->addWidget(new varnholt::SettingsField(t.dictationEnabledTitle(), t.dictationEnabledDescription(),
                                                   enabled, this));
    column_->addSpacing(12);

    // The first option carries an invalid QVariant, which stands for the automatic choice; the
    // others carry the provider's member name. The callback below reads the value back by the same
    // rule.
    std::vector<varnholt::VhSelectOption> options{{QVariant(), t.dictationProviderAutomatic()}};
    QList<AiProvider> ready;
    // Providers that are not ready still get their row further down, but cannot be picked here.
    for (const auto& row : model.rows())
        if (row.ready()) {
            ready << row.provider;
            options.push_back({QVariant(memberName(row.provider)), displayName(row.provider)});
        }
    // A stored choice that is no longer ready is shown as automatic, since the select has no
    // option for it. With groq stored and just openai ready, `chosen` is empty and the automatic
    // description appears. The stored choice itself is not changed here.
    const std::optional<AiProvider> chosen = model.chosenProvider() && ready.contains(*model.chosenProvider())
                                                 ? model.chosenProvider()
                                                 : std::nullopt;
    std::function<void(const QVariant&)> onChosen;
    // With dictation off or no provider ready the callback stays empty, so the select has nothing
    // to report a choice to.
    if (model.dictationEnabled() && !ready.isEmpty())
        onChosen = runtime::guarded(kArea, u"falha ao escolher o provedor", [self](const QVariant& value) {
            if (!self) return;
            // An invalid value becomes an empty optional, which chooseProvider() receives as the
            // automatic choice; a name is turned back into its provider.
            const std::optional<AiProvider> provider =
                value.isValid() ? aiProviderFromName(value.toString()) : std::nullopt;
            self->start(self->runOrToast(self->model().chooseProvider(provider)),
                        u"falha ao escolher o provedor");
        });
    auto* select =
        new varnholt::VhSelect(std::move(options), chosen ? QVariant(memberName(*chosen)) : QVariant(),
                               std::move(onChosen), t.dictationProviderLabel(), this);
    select->setObjectName(QStringLiteral("dictation-provider"));
    column_->addWidget(new varnholt::SettingsField(
        t.dictationProviderLabel(),
        chosen ? std::nullopt : std::optional<QString>(t.dictationProviderAutomaticDescription()), select,
        this));
    column_->addSpacing(24);

    column_->addWidget(pageLabel(this, PageText::heading, t.dictationProvidersHeading()));
    column_->addSpacing(8);
    if (model.rows().isEmpty()) {
        auto* empty = pageLabel(this, PageText::secondary, t.dictationNoProvidersYet());
        empty->setObjectName(QStringLiteral("dictation-providers-empty"));
        column_->addWidget(empty);
        column_->addSpacing(8);
    }
    for (const auto& row : model.rows()) {
        column_->addWidget(providerRow(row));
        column_->addSpacing(10);
    }
    // Once no provider is left to add, the button is left out, so the chooser does not open with
    // an empty list.
    if (!model.providersNotAdded().isEmpty()) {
        auto* add = new varnholt::VhButton(
            t.addProviderMenuAction(),
            runtime::guarded(kArea, u"falha ao adicionar o provedor",
                             [self] {
                                 if (self) self->start(self->addProvider(), u"falha ao adicionar o provedor");
                             }),
            VhButtonKind::secondary, this);
        add->setIcon(brisquel::BqIcons::plus);
        add->setObjectName(QStringLiteral("dictation-add-provider"));
        column_->addSpacing(4);
        column_->addWidget(add, 0, Qt::AlignLeft);
    }
    column_->addSpacing(24);
    column_->addWidget(pageLabel(this, PageText::secondary, t.dictationLocalOnlyNote()));
    column_->addStretch(1);
}

// Gives the focus back by object name, since the control that had it has been replaced. If the
// rebuild produced no control of that name, such as after removing its provider, the focus is left
// where it is.
void DictationSection::restoreFocus(const QString& key) {
    QPointer<DictationSection> self(this);
    // After the layout has shown the new rows: a hidden widget cannot take the focus.
    QMetaObject::invokeMethod(this,
                              runtime::guarded(kArea, u"falha ao devolver o foco",
                                               [self, key] {
                                                   if (!self) return;
                                                   // The old control may still exist here, waiting for
                                                   // its deferred deletion under the same name. For
                                                   // "dictation-switch-groq" the search can return the
                                                   // hidden old switch first, so the visibility test
                                                   // picks the new one.
                                                   for (auto* candidate : self->findChildren<QWidget*>(key))
                                                       if (candidate->isVisible()) {
                                                           candidate->setFocus(Qt::OtherFocusReason);
                                                           return;
                                                       }
                                               }),
                              Qt::QueuedConnection);
}

// Waits for a change of the model and speaks up just when it fails; a success shows itself through
// the model's `changed` signal. After the wait the section is reached through `self`, as it may
// have been closed in the meantime.
QCoro::Task<void> DictationSection::runOrToast(QCoro::Task<bool> change) {
    QPointer<DictationSection> self(this);
    const bool ok = co_await std::move(change);
    if (ok || !self) co_return;
    showOutcomeToast(self->services_.toasts, self, l10n::AppLocalizations::of(self).settingsSaveFailed(),
                     true);
}

QCoro::Task<void> DictationSection::addProvider() {
    QPointer<DictationSection> self(this);
    const auto& t = l10n::AppLocalizations::of(this);
    auto* list = new QWidget;
    auto* column = settings::pageColumn(list, 8);
    // Both values are shared between this coroutine and the choices' callbacks. The callbacks are
    // made before the dialog is pushed, so they capture an empty route that is filled in
    // afterwards.
    auto picked = std::make_shared<std::optional<AiProvider>>();
    auto route = std::make_shared<brisquel::BqRoute>();
    for (const AiProvider provider : services_.model->providersNotAdded())
        column->addWidget(new ProviderChoice(provider, t,
                                             runtime::guarded(kArea, u"falha ao escolher o provedor",
                                                              [picked, route, provider] {
                                                                  *picked = provider;
                                                                  // The pick is stored before closing, because closing
                                                                  // can let the waiting coroutine continue and read
                                                                  // it. A press after the route has closed does not
                                                                  // close it again.
                                                                  if (route->isOpen()) route->close(true);
                                                              }),
                                             list));
    varnholt::VhDialog::Options options;
    options.title = t.addProviderTitle();
    options.message = t.dictationServiceDescription();
    options.content = list;
    options.size = varnholt::VhDialogSize::small;
    options.actions = {{l10n::VarnholtLocalizations::of(this).cancel(), VhDialogAction::closeWithNoValue(),
                        VhButtonKind::secondary}};
    *route = varnholt::pushVhDialog(this, std::move(options));
    // An empty route means the dialog did not open, so there is no result to wait for.
    if (!*route) co_return;
    auto waiting = route->result();
    co_await waiting;
    // The route's value is ignored: `picked` tells which provider was chosen, and it is still
    // empty after a cancel.
    if (!self || !*picked) co_return;
    // The key dialog opens after the chooser has closed, so the two do not lie on top of one
    // another.
    auto editing = self->editProvider(**picked, true);
    co_await std::move(editing);
}

QCoro::Task<void> DictationSection::editProvider(AiProvider provider, bool isNew) {
    QPointer<DictationSection> self(this);
    // The dialog's callbacks hold the model and not the section, so a save does not depend on the
    // section still being there. If the model is gone, saving answers `failed` and the vault
    // status is empty.
    QPointer<DictationSettingsModel> model(services_.model);
    DictationProviderDialog::Options options;
    options.provider = provider;
    options.isNew = isNew;
    options.system = services_.system;
    // Only an existing provider brings saved values along. If its row has disappeared, the options
    // keep their defaults, as for a new one.
    if (!isNew)
        if (const ProviderRow* row = model->rowFor(provider)) {
            options.hasSavedKey = row->hasKey();
            options.savedModel = row->model;
        }
    // A coroutine lambda reads its captures from the function object, which the dialog owns and
    // may take down during the wait. They are used before the co_await here; code added after it
    // must not touch them.
    options.save = [model, provider](QString key, QString modelText) -> QCoro::Task<ProviderSaveResult> {
        if (!model) co_return ProviderSaveResult::failed;
        auto saving = model->saveProvider(provider, std::move(key), std::move(modelText));
        co_return co_await std::move(saving);
    };
    // A callback instead of a copied value, so a failed save is explained with the status at that
    // moment and not the one from when the dialog opened.
    options.vaultStatus = [model]() -> std::optional<platform::VaultStatus> {
        return model ? model->vaultStatus() : std::nullopt;
    };
    auto showing = DictationProviderDialog::show(this, std::move(options));
    const bool saved = co_await std::move(showing);
    // `saved` is false for a cancelled dialog too, so no toast follows that. Failed saves are told
    // inside the dialog, which stays open.
    if (!saved || !self) co_return;
    showOutcomeToast(self->services_.toasts, self, l10n::AppLocalizations::of(self).providerSavedToast(),
                     false);
}

QCoro::Task<void> DictationSection::removeProvider(AiProvider provider) {
    QPointer<DictationSection> self(this);
    const auto& t = l10n::AppLocalizations::of(this);
    const varnholt::VhConfirmDialog question{t.removeProviderConfirmTitle(displayName(provider)),
                                             t.removeProviderConfirmMessage(),
                                             t.removeProviderConfirmAction(), std::nullopt};
    auto asking = question.show(this);
    const bool confirmed = co_await std::move(asking);
    // The section can go away while the question is open and again while the data is being
    // removed, so both waits are followed by a check.
    if (!confirmed || !self) co_return;
    auto removing = self->services_.model->removeProviderData(provider);
    const ProviderSaveResult result = co_await std::move(removing);
    if (!self) co_return;
    // Looked up again rather than reusing `t`, since the language may have changed during the
    // waits.
    const auto& texts = l10n::AppLocalizations::of(self);
    switch (result) {
        case ProviderSaveResult::saved:
            showOutcomeToast(self->services_.toasts, self, texts.providerRemovedToast(), false);
            break;
        // A vault failure is explained by the vault's own status, which says more than the general
        // text about failed saving.
        case ProviderSaveResult::vaultFailed:
            showOutcomeToast(
                self->services_.toasts, self,
                vaultStatusText(self->services_.model->vaultStatus(), self->services_.system, texts), true);
            break;
        case ProviderSaveResult::failed:
            showOutcomeToast(self->services_.toasts, self, texts.settingsSaveFailed(), true);
            break;
    }
}

// ---- the provider dialog ----

DictationProviderDialog::DictationProviderDialog(Options options, const l10n::AppLocalizations& texts,
                                                 QWidget* parent)
    : QWidget(parent), options_(std::move(options)), texts_(&texts) {
    setObjectName(QStringLiteral("dictation-provider-dialog"));
    auto* column = settings::pageColumn(this, 6);
    column->addWidget(pageLabel(this, PageText::secondary, texts.providerKeyFieldHelp()));
    column->addSpacing(8);
    auto* keyLabel = pageLabel(this, PageText::bold, texts.providerKeyLabel());
    column->addWidget(keyLabel);
    key_ = new varnholt::VhTextField(nullptr, this);
    key_->setObjectName(QStringLiteral("dictation-key-field"));
    key_->setSemanticLabel(texts.providerKeyLabel());
    key_->setObscured(true);
    key_->setAutofocus(true);
    // The saved key itself is not handed to the dialog, just the fact that there is one. The hint
    // says so, and an empty field then stands for the saved key.
    key_->setHintText(options_.hasSavedKey ? texts.providerKeySavedHint() : keyFormatHint(options_.provider));
    keyLabel->setBuddy(key_->lineEdit());
    column->addWidget(key_);
    column->addSpacing(8);
    auto* modelLabel = pageLabel(this, PageText::bold, texts.transcriptionModelLabel());
    column->addWidget(modelLabel);
    model_ = new varnholt::VhTextField(nullptr, this);
    model_->setObjectName(QStringLiteral("dictation-model-field"));
    model_->setSemanticLabel(texts.transcriptionModelLabel());
    model_->setHintText(defaultModel(options_.provider));
    // Without a saved model the field stays empty and its hint shows the default, so the default
    // is not written back as if the user had typed it.
    model_->controller().setText(options_.savedModel.value_or(QString()));
    modelLabel->setBuddy(model_->lineEdit());
    column->addWidget(model_);
    column->addWidget(pageLabel(this, PageText::secondary, texts.providerModelFieldHelp()));

    // Listening to the controller rather than the field's callback: a text set from code clears the error
    // as well as typing does.
    connect(&key_->controller(), &varnholt::VhTextController::changed, this,
            runtime::guarded(kArea, u"falha ao editar a chave", [this] {
                setError(std::nullopt);
                emit changed();
            }));
    // Enter in either field saves through the same function as the button. The submitted text is
    // ignored, because save() reads both fields itself and tests canSave() first.
    const auto submit = runtime::guarded(kArea, u"falha ao gravar o provedor", [this](const QString&) {
        runtime::startDetached(kArea, u"falha ao gravar o provedor", save());
    });
    key_->setOnSubmitted(submit);
    model_->setOnSubmitted(submit);
}

// A key is needed unless one is saved already. With a saved key and an empty field this is true,
// so the model can be changed alone; for a new provider a field of two spaces trims to nothing and
// gives false. It is also false during a save, which blocks a second one.
bool DictationProviderDialog::canSave() const {
    return !saving_ && (!key_->controller().text().trimmed().isEmpty() || options_.hasSavedKey);
}

void DictationProviderDialog::setError(std::optional<QString> error) {
    // Typing clears the error on every change of the text; the comparison spares the field an
    // update when there was none.
    if (error_ == error) return;
    error_ = std::move(error);
    key_->setErrorText(error_);
}

// Saves the fields and closes the route on success. On failure the dialog stays open with its
// texts kept and an error under the key, so the user can try again.
QCoro::Task<void> DictationProviderDialog::save() {
    if (!canSave() || !options_.save) co_return;
    QPointer<DictationProviderDialog> self(this);
    // Set before `changed`, because show() reacts to that signal by rebuilding the buttons from
    // saving() and canSave(). Both buttons then lose their callbacks until the save is over.
    saving_ = true;
    emit changed();
    // The texts are passed on as typed; the trimming in canSave() serves its test alone.
    auto saving = options_.save(key_->controller().text(), model_->controller().text());
    const ProviderSaveResult result = co_await std::move(saving);
    if (!self) co_return;
    if (result == ProviderSaveResult::saved) {
        // `saving_` stays true on success, so the buttons do not come back to life while the
        // dialog closes. The value true becomes the answer of show().
        if (route_.isOpen()) route_.close(true);
        co_return;
    }
    // Reset before the signal below, or the rebuilt buttons would stay without callbacks after a
    // failure.
    saving_ = false;
    setError(result == ProviderSaveResult::vaultFailed
                 ? vaultStatusText(options_.vaultStatus ? options_.vaultStatus() : std::nullopt,
                                   options_.system, *texts_)
                 : texts_->settingsSaveFailed());
    emit changed();
}

QCoro::Task<bool> DictationProviderDialog::show(QWidget* context, Options options) {
    if (!context) co_return false;
    const auto& texts = l10n::AppLocalizations::of(context);
    // The labels and the title are copied out here, because `options` is moved into the content
    // below.
    const QString cancelLabel = l10n::VarnholtLocalizations::of(context).cancel();
    const QString confirmLabel = options.isNew ? texts.connectProviderAction() : texts.saveProviderAction();
    const QString title = displayName(options.provider);
    // The content keeps a pointer to `texts`, so the localizations have to outlive it. It has no
    // parent yet; it is passed to the pushed dialog as its content.
    auto* content = new DictationProviderDialog(std::move(options), texts);
    const QPointer<DictationProviderDialog> body(content);

    // Builds the buttons for the current state and is called again after each `changed`. It
    // captures the content as a QPointer, as the list may be asked for after the content is gone;
    // then cancel works and confirm has no callback.
    auto actions = [body, cancelLabel, confirmLabel] {
        const bool saving = body && body->saving();
        std::vector<VhDialogAction> list;
        VhDialogAction cancel{cancelLabel, {}, VhButtonKind::secondary};
        // During a save cancel gets no callback, so this button cannot close the dialog before the
        // outcome is known.
        if (!saving) cancel.onPressed = VhDialogAction::closeWith(false);
        list.push_back(std::move(cancel));
        // Confirm does not close the route by itself. It starts save(), which closes it after
        // success, so a failed save leaves the dialog open.
        VhDialogAction confirm{confirmLabel, {}, VhButtonKind::primary, false};
        if (body && body->canSave())
            confirm.onPressed =
                runtime::guarded(kArea, u"falha ao gravar o provedor", [body](const brisquel::BqRoute&) {
                    if (body) runtime::startDetached(kArea, u"falha ao gravar o provedor", body->save());
                });
        list.push_back(std::move(confirm));
        return list;
    };
    // The buttons are rebuilt with every change of the actions, so their keys are set again each time.
    auto nameButtons = [](varnholt::VhDialog* dialog) {
        const auto& buttons = dialog->actionButtons();
        // The names go by position, in the order in which actions() lists them: cancel first,
        // confirm second. With another number of buttons none is named.
        if (buttons.size() != 2) return;
        buttons[0]->setObjectName(QStringLiteral("dictation-dialog-cancel"));
        buttons[1]->setObjectName(QStringLiteral("dictation-save"));
    };

    varnholt::VhDialog::Options dialogOptions;
    dialogOptions.title = title;
    dialogOptions.content = content;
    // Wide enough for the saved-key hint on one line in every language: a field's hint does not wrap.
    dialogOptions.size = varnholt::VhDialogSize::medium;
    dialogOptions.actions = actions();
    auto route = varnholt::pushVhDialog(context, std::move(dialogOptions));
    if (!route) co_return false;
    // save() closes the dialog through this route, so it has to be attached before the user can
    // press anything.
    content->attach(route);
    // The cast gives null if the route's content is no VhDialog; the buttons are then neither
    // named nor updated.
    const QPointer<varnholt::VhDialog> dialog = qobject_cast<varnholt::VhDialog*>(route.content());
    if (dialog) nameButtons(dialog);
    // The content is also the context object, so the connection ends with it. The dialog can
    // disappear separately, hence the check of its own pointer.
    QObject::connect(content, &DictationProviderDialog::changed, content,
                     runtime::guarded(kArea, u"falha ao mostrar o provedor", [dialog, actions, nameButtons] {
                         if (!dialog) return;
                         dialog->setActions(actions());
                         nameButtons(dialog);
                     }));
    auto waiting = route.result();
    const auto answer = co_await waiting;
    // Closing without a value counts as not saved, just like the cancel button's false.
    co_return answer && answer->toBool();
}

// ---- in the settings dialog ----

QWidget* buildDictationSection(QWidget* dialog,
                               std::function<DictationSettingsModel*(QObject* owner)> makeModel,
                               DictationSectionServices services, QWidget* parent) {
    static const char* const kModelName = "dictation-settings-model";
    // The model is looked up among the dialog's direct children, so a section built again under
    // the same dialog finds the settings already loaded. Without a dialog there is nowhere to
    // look, and a new model is made with a null owner.
    auto* model = dialog ? dialog->findChild<DictationSettingsModel*>(QString::fromLatin1(kModelName),
                                                                      Qt::FindDirectChildrenOnly)
                         : nullptr;
    if (!model) {
        model = makeModel(dialog);
        if (!model) return nullptr;
        // The name is what the search above goes by, so it has to be set for the next call to find
        // this model. That also relies on `makeModel` making it a child of the owner it is given.
        model->setObjectName(QString::fromLatin1(kModelName));
        // Loading is not waited for: the section is returned at once and shows its progress bar
        // until the model reports a change. A model that was found is not loaded a second time.
        runtime::startDetached(kArea, u"as configurações não foram lidas", model->load());
    }
    services.model = model;
    return new DictationSection(std::move(services), parent);
}

}  // namespace pebbla::dictation
