/*
 * Shows who is signed in: a sidebar card with name, sync status and menu, a free-standing avatar,
 * and two dialogs about sync. Profiles arrive from the account service, go to the photo holder,
 * which loads in the background, and then to a repaint. The card gathers its changes of profile,
 * sync status, first download and language in one rebuild that writes both text lines anew.
 * Painting and the menu work the other way round: they read the current state when they are
 * needed. Callbacks and loads can finish late, so they check that their widget still lives before
 * they touch it.
 */
#include "board/views/account_card.h"

#include "board/views/view_parts.h"
#include "kestrune_sync/engine/sync_engine.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "l10n/catalogues.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include <cmath>

namespace pebbla::board {

using brisquel::BqPalette;
using sync::SyncState;
using varnholt::VhMenuAction;
using varnholt::VhMenuDivider;
using varnholt::VhMenuEntry;
using varnholt::VhPlatformShortcut;
namespace Ty = brisquel::BqTypography;

namespace {
constexpr int kAvatarSize = 28;
constexpr int kCardHeight = 52;
constexpr int kPadding = 10;
constexpr QStringView kProductName = u"Pebbla";
// In megabytes, the unit QImageReader takes. At four bytes a pixel, 64 MB holds about 16.7 million
// pixels, a picture of 4096 by 4096.
constexpr int kPhotoAllocationLimitMb = 64;
}  // namespace

// A display name of nothing but spaces counts as missing. The e-mail is returned as it is stored,
// and an id shorter than eight characters comes back whole.
QString accountDisplayTitle(const sync::AccountUser& user) {
    const QString trimmed = user.displayName.value_or(QString()).trimmed();
    if (!trimmed.isEmpty()) return trimmed;
    if (user.email && !user.email->isEmpty()) return *user.email;
    return user.id.left(8);
}

// Cuts at a grapheme boundary, not after one QChar: an "e" followed by a combining accent, or an
// emoji made of a surrogate pair, stays whole.
QString accountInitial(const QString& title, const QLocale& locale) {
    if (title.isEmpty()) return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, title);
    const qsizetype end = graphemes.toNextBoundary();
    // toNextBoundary gives -1 when it finds no boundary; one code unit is then taken, so the
    // result is never empty for a title that has text.
    const QString first = title.left(end > 0 ? end : 1);
    const bool dottedI = locale.language() == QLocale::Turkish || locale.language() == QLocale::Azerbaijani;
    // The dotted capital keeps Turkish and Azerbaijani names right whatever the Unicode library does.
    if (dottedI && first.startsWith(QLatin1Char('i'))) return QStringLiteral("\u0130") + first.mid(1);
    return locale.toUpper(first);
}

// Unlike accountDisplayTitle this does not fall back to the id: a user known by id alone has a
// title but no letter.
QString avatarInitial(const sync::AccountUser& user, const QLocale& locale) {
    QString source = user.displayName.value_or(QString()).trimmed();
    if (source.isEmpty()) source = user.email.value_or(QString()).trimmed();
    return accountInitial(source, locale);
}

// Example for 96 pixels: a 4000 by 3000 photo is read at 128 by 96, and the middle 96 by 96 is
// kept.
QImage decodeAvatarPhoto(const QString& file, int pixels) {
    if (pixels <= 0) return {};
    QImageReader reader(file);
    // A small file can still claim a huge picture; an avatar never needs more than this.
    reader.setAllocationLimit(kPhotoAllocationLimitMb);
    // Turns the picture as its metadata says. size() below reports the size before that turn,
    // which does no harm: both scaled sides cover the square, so 128 by 96 turned to 96 by 128
    // still does.
    reader.setAutoTransform(true);
    // Asks for the size without decoding the picture. If the format cannot tell, no scaled size is
    // set and the scaling happens after the read instead.
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty())
        reader.setScaledSize(full.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding));
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (image.width() != pixels || image.height() != pixels) {
        // Formats that cannot scale while decoding come back at full size.
        if (image.width() < pixels || image.height() < pixels || !full.isValid())
            image = image.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // Cuts the square from the middle: at 128 by 96 for 96 pixels the cut starts at x 16, y 0.
        image = image.copy((image.width() - pixels) / 2, (image.height() - pixels) / 2, pixels, pixels);
    }
    return image;
}

// Both AccountAvatar and AccountCard draw through here, so every measure derives from the box: a
// 28 wide box gets a corner radius of 8.
void paintAvatar(QPainter& p, const QRectF& box, const std::optional<sync::AccountProfile>& profile,
                 const QImage& photo, const QWidget* widget) {
    if (!profile) return;
    const BqPalette palette = BqPalette::of(widget);
    const double radius = box.width() * 2.0 / 7.0;
    QPainterPath square;
    square.addRoundedRect(box, radius, radius);
    // The painter belongs to the caller, which may go on drawing with it; clip, pen, brush, font
    // and hints all go back at the restore below.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    if (!photo.isNull()) {
        p.setClipPath(square);
        p.drawImage(box, photo);
        // The clip must be off before the outline: a pen is centred on its path, and the outer
        // half of the line would be cut away.
        p.setClipping(false);
    } else {
        p.fillPath(square, palette.accentStrong.toQColor());
        const QString initial =
            avatarInitial(profile->user, QLocale(l10n::AppLocalizations::of(widget).localeName()));
        if (initial.isEmpty()) {
            // In a 28 wide box the icon takes a square of 16.8, centred; the size handed to the
            // icon itself is the whole number 16.
            const double icon = box.width() * 0.6;
            const QRectF place(box.center().x() - icon / 2, box.center().y() - icon / 2, icon, icon);
            brisquel::BqIcon::sized(widget, brisquel::BqIcons::person, int(icon), palette.onAccentStrong)
                .paint(p, place);
        } else {
            QFont font = Ty::strong14(widget).font;
            font.setWeight(QFont::Medium);
            // 28 gives 11 pixels. The lower bound of 1 is there because Qt refuses a pixel size of
            // zero.
            font.setPixelSize(qMax(1, qRound(box.width() * 0.4)));
            p.setFont(font);
            p.setPen(palette.onAccentStrong.toQColor());
            p.drawText(box, Qt::AlignCenter, initial);
        }
    }
    if (palette.highContrast) {
        p.setPen(QPen(palette.text.toQColor(), palette.borderWidth()));
        p.setBrush(Qt::NoBrush);
        p.drawPath(square);
    }
    p.restore();
}

// An empty address counts as no photo. photoHidden is not looked at here: a hidden photo is still
// loaded, and shows() holds it back, so it can appear at once when the profile stops hiding it.
void AvatarPhoto::follow(const std::optional<sync::AccountProfile>& profile) {
    wanted_ = profile ? profile->photoUrl : std::nullopt;
    if (wanted_ && wanted_->isEmpty()) wanted_.reset();
    if (!wanted_) {
        shownUrl_.reset();
        image_ = QImage();
        return;
    }
    // Nothing to do when the photo is here or on its way. Without the second test, each repeat of
    // the profile during a download would start another load. After a failed load neither holds,
    // so the next call tries again.
    if ((shownUrl_ == wanted_ && !image_.isNull()) || loading_ == wanted_) return;
    // The old photo goes before the new one is asked for, so the initial is drawn in the meantime
    // and not another address's picture.
    shownUrl_.reset();
    image_ = QImage();
    if (!photos_) return;
    // Set before load() is called: the coroutine runs at once up to its first wait and may finish
    // there, clearing this mark. Set afterwards, the mark would stay and block later loads of the
    // same address.
    loading_ = wanted_;
    runtime::startDetached(runtime::area::conta, u"foto do perfil", load(*wanted_));
}

// Compares the address of the profile passed in with the one the image came from, so an image left
// from another address is not taken for this profile's.
bool AvatarPhoto::shows(const std::optional<sync::AccountProfile>& profile) const {
    return profile && !profile->photoHidden && shownUrl_ && profile->photoUrl == shownUrl_ &&
           !image_.isNull();
}

QImage AvatarPhoto::imageFor(const std::optional<sync::AccountProfile>& profile) const {
    return shows(profile) ? image_ : QImage();
}

// The address is taken by value, because wanted_ can change or be cleared while the coroutine
// waits.
QCoro::Task<void> AvatarPhoto::load(QString url) {
    // The widget owns this object: while it lives, so does this.
    const QPointer<QWidget> owner = owner_;
    // A hit here needs no wait: the image is then in place before follow() returns, and the first
    // paint can already use it.
    std::optional<QString> file = photos_->cachedFile(url);
    if (!file) {
        auto fetching = photos_->fileFor(url);
        file = co_await std::move(fetching);
    }
    // Comes before any member is read: if the widget went during the wait, this object went with
    // it.
    if (!owner) co_return;
    // A newer load may have put its own address here; that mark has to stay.
    if (loading_ == url) loading_.reset();
    // The profile may have moved on while the photo came.
    if (!file || wanted_ != url) co_return;
    // The screen may have changed during the wait, so the ratio is read now. A size of 28 at a
    // ratio of 1.25 decodes to 35 pixels; fractions round up.
    const qreal ratio = owner->devicePixelRatioF() > 0 ? owner->devicePixelRatioF() : 3.0;
    QImage decoded = decodeAvatarPhoto(*file, int(std::ceil(size_ * ratio)));
    if (decoded.isNull()) co_return;
    decoded.setDevicePixelRatio(ratio);
    // Image and address change together, since shows() trusts the pair; the repaint follows once
    // both are set.
    image_ = std::move(decoded);
    shownUrl_ = url;
    owner->update();
}

// Starts from the current session, if there is one, so the avatar has a profile before the stream
// sends anything.
AccountAvatar::AccountAvatar(sync::AccountService& service, int size, QWidget* parent)
    : QWidget(parent), size_(size), photo_(*this, size, service.photos()) {
    setObjectName(QStringLiteral("account-avatar"));
    setFixedSize(size, size);
    setAccessibleName(l10n::KestruneSyncLocalizations::of(this).profileImage());
    if (const auto& session = service.currentSession()) profile_ = sync::AccountProfile::of(*session);
    photo_.follow(profile_);
    // The callback holds the avatar and the service weakly: it keeps neither alive and does
    // nothing once the avatar is gone.
    QPointer<AccountAvatar> self(this);
    std::weak_ptr<sync::AccountService> owner = service.weak_from_this();
    subscription_ = service.onProfileChanged(
        runtime::guarded(runtime::area::conta, u"perfil no avatar",
                         [self, owner](const std::optional<sync::AccountProfile>& p) {
                             if (!self) return;
                             self->profile_ = p;
                             self->photo_.follow(p);
                             self->update();
                             // The provider may know the photo's state better than the stored session.
                             if (const auto account = owner.lock(); account && p)
                                 runtime::startDetached(runtime::area::conta, u"falha ao restaurar a foto",
                                                        account->restorePhoto());
                         }));
}

// Worked out even while the photo shows; empty when signed out or when the user has neither name
// nor e-mail.
QString AccountAvatar::initial() const {
    if (!profile_) return {};
    return avatarInitial(profile_->user, QLocale(l10n::AppLocalizations::of(this).localeName()));
}

void AccountAvatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintAvatar(p, QRectF(0, 0, size_, size_), profile_, photo_.imageFor(profile_), this);
}

QString toString(UnsentChoice choice) {
    return choice == UnsentChoice::retry ? QStringLiteral("_UnsentChoice.retry")
                                         : QStringLiteral("_UnsentChoice.discard");
}

// Asks whether to retry, sign out anyway or cancel. The choice travels through the dialog as an
// int and is turned back at the end. The context widget is not touched here after the wait.
QCoro::Task<std::optional<UnsentChoice>> UnsentChangesDialog::show(QWidget* context, qint64 unsent) {
    const auto& texts = l10n::KestruneSyncLocalizations::of(context);
    const auto& kit = l10n::VarnholtLocalizations::of(context);
    varnholt::VhDialog::Options options;
    options.title = texts.unsentChangesTitle();
    options.message = texts.unsentChangesSignOutMessage(unsent);
    options.size = varnholt::VhDialogSize::medium;
    options.actions = {
        {kit.cancel(), varnholt::VhDialogAction::closeWithNoValue(), varnholt::VhButtonKind::secondary},
        {texts.unsentChangesSignOutAnywayAction(),
         varnholt::VhDialogAction::closeWith(int(UnsentChoice::discard)), varnholt::VhButtonKind::secondary},
        {texts.unsentChangesRetryAction(), varnholt::VhDialogAction::closeWith(int(UnsentChoice::retry)),
         varnholt::VhButtonKind::primary, true},
    };
    auto shown = varnholt::showVhDialog(context, std::move(options));
    const std::optional<QVariant> answer = co_await std::move(shown);
    // A dialog closed without a value must stop here: toInt() on an empty answer gives 0, which is
    // UnsentChoice::retry, so a cancel would be taken for a retry.
    if (!answer || !answer->isValid()) co_return std::nullopt;
    co_return UnsentChoice(answer->toInt());
}

// There is one button and no answer to read; the task ends when the dialog has closed.
QCoro::Task<void> showUpdateNotice(QWidget* context) {
    varnholt::VhDialog::Options options;
    options.title = l10n::KestruneSyncLocalizations::of(context).updateApp(kProductName);
    options.message = l10n::AppLocalizations::of(context).syncNeedsUpdateMessage();
    options.actions = {{l10n::VarnholtLocalizations::of(context).confirm(),
                        varnholt::VhDialogAction::closeWithNoValue(), varnholt::VhButtonKind::primary, true}};
    auto shown = varnholt::showVhDialog(context, std::move(options));
    co_await std::move(shown);
}

// The two text lines are child widgets, while the avatar is painted by the card itself. Presenter,
// first-pull check and photo cache may each be missing; the card then shows less.
AccountCard::AccountCard(Inputs inputs, QWidget* parent)
    : QWidget(parent),
      actions_(std::move(inputs.actions)),
      presenter_(std::move(inputs.presenter)),
      firstPullRunning_(std::move(inputs.firstPullRunning)),
      photo_(*this, kAvatarSize, inputs.photos) {
    setObjectName(QStringLiteral("sidebar-account-card"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    // The left margin is 10 + 28 + 10 = 48, which keeps the text clear of the painted avatar. It
    // has to change along with the avatar's place in paintEvent.
    row->setContentsMargins(kPadding + kAvatarSize + 10, 6, kPadding, 6);
    auto* column = new QVBoxLayout();
    column->setSpacing(1);
    // This stretch and the one after the lines keep the text centred in height, also when the
    // subtitle is hidden and the title stands alone.
    column->addStretch();
    title_ = new ElidedLine(
        QString(), [](const QWidget* w) { return Ty::strong14(w); }, this);
    title_->setObjectName(QStringLiteral("sidebar-account-title"));
    subtitle_ = new ElidedLine(
        QString(), [](const QWidget* w) { return Ty::style(w, 12, 400, BqPalette::of(w).mutedText); }, this);
    subtitle_->setObjectName(QStringLiteral("sidebar-account-subtitle"));
    column->addWidget(title_);
    column->addWidget(subtitle_);
    column->addStretch();
    row->addLayout(column, 1);
    // Both signals matter, as subtitle() reads the presented value and the rejected-records flag.
    if (presenter_) {
        connect(presenter_.get(), &SyncStatusPresenter::valueChanged, this,
                runtime::guarded(runtime::area::conta, u"cartão da conta", [this] { rebuild(); }));
        connect(presenter_.get(), &SyncStatusPresenter::rawChanged, this,
                runtime::guarded(runtime::area::conta, u"cartão da conta", [this] { rebuild(); }));
    }
    // Comes last because rebuild() writes to title_ and subtitle_, which must exist by then.
    rebuild();
}

// Lets go of the profile stream and disposes of the presenter while the other members still exist.
// Left to member destruction, photo_ would go before either of them.
AccountCard::~AccountCard() {
    profileSubscription_ = {};
    if (presenter_) presenter_->dispose();
}

// An equal profile is dropped, so a repeat from the stream causes no repaint and no new photo
// request. The member is set before the rebuild, which reads it through title() and subtitle().
void AccountCard::setProfile(std::optional<sync::AccountProfile> profile) {
    if (profile_ == profile) return;
    profile_ = std::move(profile);
    photo_.follow(profile_);
    rebuild();
}

bool AccountCard::showsPhoto() const {
    return photo_.shows(profile_);
}

// Takes the present state first, signed out included, and then subscribes. A second call replaces
// the earlier subscription.
void AccountCard::followProfiles(sync::AccountService& service) {
    if (const auto& session = service.currentSession())
        setProfile(sync::AccountProfile::of(*session));
    else
        setProfile(std::nullopt);
    QPointer<AccountCard> self(this);
    profileSubscription_ =
        service.onProfileChanged(runtime::guarded(runtime::area::conta, u"perfil no cartão da conta",
                                                  [self](const std::optional<sync::AccountProfile>& p) {
                                                      if (self) self->setProfile(p);
                                                  }));
}

void AccountCard::refresh() {
    rebuild();
}

QString AccountCard::title() const {
    if (!profile_) return l10n::KestruneSyncLocalizations::of(this).signIn();
    return accountDisplayTitle(profile_->user);
}

// The order is the priority: signed out shows nothing, a running first download hides any sync
// status, and rejected records are mentioned when the presenter has no status to show.
QString AccountCard::subtitle() const {
    if (!profile_) return {};
    if (firstPullRunning_ && firstPullRunning_())
        return l10n::AppLocalizations::of(this).bringingNotesFromAccount();
    if (!presenter_) return {};
    if (!presenter_->value().shown) {
        if (presenter_->recordsRejected())
            return l10n::KestruneSyncLocalizations::of(this).someChangesNotSynced();
        return {};
    }
    return syncStatusText(l10n::KestruneSyncLocalizations::of(this), *presenter_->value().shown);
}

// Writes all that derives from the state, so a caller changes the state first and then calls this.
// An empty subtitle is hidden, not left as a blank line.
void AccountCard::rebuild() {
    title_->setText(title());
    const QString sub = subtitle();
    subtitle_->setText(sub);
    subtitle_->setVisible(!sub.isEmpty());
    // Screen readers get both lines as one name: "Guest" with "Synced" reads "Guest, Synced".
    setAccessibleName(sub.isEmpty() ? title() : title() + QStringLiteral(", ") + sub);
    // Signed in, activating the card opens the account's menu: say so, as the photo it paints is not its own
    // widget.
    setAccessibleDescription(profile_ ? l10n::KestruneSyncLocalizations::of(this).accountOptionsLabel()
                                      : QString());
    update();
}

// Built anew for each opening, so it fits the state of that moment. The fixed part has five
// entries, counting one divider; a pending account switch or a needed update puts two more on top,
// never both, since the state has one value.
std::vector<VhMenuEntry> AccountCard::buildMenu() const {
    const auto& sync = l10n::KestruneSyncLocalizations::of(this);
    const auto& app = l10n::AppLocalizations::of(this);
    std::vector<VhMenuEntry> entries;
    const auto shown = presenter_ ? presenter_->value().shown : std::nullopt;
    const auto state = shown ? std::optional(shown->state) : std::nullopt;
    if (state == SyncState::accountSwitchPending) {
        VhMenuAction decide;
        decide.label = sync.decideNow();
        decide.action = actions_.resolvePendingSwitch;
        entries.emplace_back(decide);
        entries.emplace_back(VhMenuDivider{});
    }
    if (state == SyncState::needsUpdate) {
        VhMenuAction updateEntry;
        updateEntry.label = sync.updateApp(kProductName);
        // The action may run after the card is gone, so it holds the card weakly. The const_cast
        // is needed because this method is const while the dialog wants a plain widget.
        QPointer<QWidget> self(const_cast<AccountCard*>(this));
        updateEntry.action = [self] {
            if (self)
                runtime::startDetached(runtime::area::conta, u"aviso de atualização", showUpdateNotice(self));
        };
        entries.emplace_back(updateEntry);
        entries.emplace_back(VhMenuDivider{});
    }
    VhMenuAction syncNow;
    syncNow.label = sync.syncNow();
    syncNow.action = actions_.syncNow;
    syncNow.icon = brisquel::BqIcons::reload;
    syncNow.shortcut = VhPlatformShortcut::make(Qt::Key_R, true);
    entries.emplace_back(syncNow);
    VhMenuAction account;
    account.label = app.accountEllipsis();
    account.action = actions_.openAccountSettings;
    account.icon = brisquel::BqIcons::person;
    entries.emplace_back(account);
    VhMenuAction settings;
    settings.label = app.settingsEllipsis();
    settings.action = actions_.openSettings;
    settings.icon = brisquel::BqIcons::settings;
    settings.shortcut = VhPlatformShortcut::make(Qt::Key_Comma);
    entries.emplace_back(settings);
    entries.emplace_back(VhMenuDivider{});
    VhMenuAction signOut;
    signOut.label = app.signOutOnThisComputerMenu();
    signOut.action = actions_.signOut;
    entries.emplace_back(signOut);
    return entries;
}

// Dividers come out as "-". Without a special state the list has five strings and the fourth is
// "-".
std::vector<QString> AccountCard::menuLabels() const {
    std::vector<QString> labels;
    for (const auto& entry : buildMenu()) {
        if (const auto* action = std::get_if<VhMenuAction>(&entry))
            labels.push_back(action->label);
        else
            labels.push_back(QStringLiteral("-"));
    }
    return labels;
}

// Shared by mouse and keyboard. The sign-in callback is tested first because calling an empty
// std::function throws.
void AccountCard::activate() {
    if (!profile_) {
        if (actions_.openSignIn) actions_.openSignIn();
        return;
    }
    // The menu is placed in screen coordinates, at the card's top edge and 10 pixels in from its
    // left.
    runtime::startDetached(runtime::area::conta, u"menu da conta",
                           varnholt::showVhContextMenu(this, buildMenu(), mapToGlobal(QPoint(kPadding, 0))));
}

QSize AccountCard::sizeHint() const {
    return {220, kCardHeight};
}

// Paints from back to front: hover, focus ring, avatar. The text lines are children, so Qt draws
// them afterwards, on top.
void AccountCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const BqPalette palette = BqPalette::of(this);
    const QRectF face = QRectF(rect()).adjusted(4, 4, -4, -4);
    if (hovered_) {
        p.setPen(Qt::NoPen);
        p.setBrush(palette.hoverOverlay().toQColor());
        p.drawRoundedRect(face, 8, 8);
    }
    if (hasFocus()) {
        p.setPen(QPen(palette.accent.toQColor(), 2));
        p.setBrush(Qt::NoBrush);
        // The pen is 2 wide and centred on its path, so moving in by 1 puts the ring's outer edge
        // on the edge of the face.
        p.drawRoundedRect(face.adjusted(1, 1, -1, -1), 8, 8);
    }
    // At the hinted height of 52 the avatar starts 12 from the top: (52 - 28) / 2.
    const QRectF avatar(kPadding, (height() - kAvatarSize) / 2.0, kAvatarSize, kAvatarSize);
    if (!profile_) {
        p.setPen(Qt::NoPen);
        p.setBrush(palette.surfaceAlt.toQColor());
        p.drawEllipse(avatar);
        // The icon is 18 wide, 28 less 10, and the rectangle moves in by 5 on each side to match;
        // change the two together.
        brisquel::BqIcon::sized(this, brisquel::BqIcons::person, kAvatarSize - 10)
            .paint(p, avatar.adjusted(5, 5, -5, -5));
        return;
    }
    paintAvatar(p, avatar, profile_, photo_.imageFor(profile_), this);
}

// Acts on release, and within the card: a press that is dragged off before letting go does
// nothing.
void AccountCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        runtime::runGuarded(runtime::area::conta, u"clique no cartão da conta", [&] { activate(); });
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Gives the keyboard what a click does, on either Enter key or the space bar; other keys go on to
// the base class.
void AccountCard::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        runtime::runGuarded(runtime::area::conta, u"tecla no cartão da conta", [&] { activate(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

void AccountCard::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QWidget::enterEvent(event);
}

void AccountCard::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QWidget::leaveEvent(event);
}

// The texts are looked up during a rebuild and then kept in the labels, so a new language needs
// another one. Its repaint also renews the avatar's letter, which depends on the locale.
void AccountCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) rebuild();
}

// The card keeps plain pointers to the engine's first-pull guard and to the account's photo cache,
// so both must outlive it. The parent owns the card; with a null parent the caller does.
AccountCard* makeAccountCard(sync::SyncEngine& engine, sync::AccountService& account,
                             AccountCardActions actions, QWidget* parent, runtime::Scheduler& scheduler) {
    AccountCard::Inputs inputs;
    inputs.actions = std::move(actions);
    inputs.presenter = std::make_unique<SyncStatusPresenter>(engine.controller(), scheduler);
    sync::FirstPullGuard* guard = &engine.firstPull();
    inputs.firstPullRunning = [guard] { return guard->firstPullRunning(); };
    inputs.photos = account.photos();
    auto* card = new AccountCard(std::move(inputs), parent);
    // The card is the connection's context object: Qt drops the connection when the card is
    // destroyed, which is why the lambda can hold a plain pointer.
    QObject::connect(
        guard, &sync::FirstPullGuard::firstPullActiveChanged, card,
        runtime::guarded(runtime::area::conta, u"primeira descida no cartão", [card] { card->refresh(); }));
    card->followProfiles(account);
    return card;
}

}  // namespace pebbla::board
