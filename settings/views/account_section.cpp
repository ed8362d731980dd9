/*
 * Shows the account page of the settings: a sign-in offer without a profile, otherwise the user,
 * the sync status, the device list and the ways to leave. The profile callback swaps whole pages
 * through rebuild(), while status changes and device loads only refill their part of the page,
 * statusRow_ and devicesBox_, which are null while the signed-out page is up. Buttons start
 * coroutines that hold a weak reference to alive_ and check it after each wait before they touch
 * the section again. A finished sync, a finished switch decision and a successful revoke each
 * reload the device list.
 */
#include "settings/views/account_section.h"

#include "board/views/account_actions.h"
#include "board/views/account_card.h"
#include "board/views/sync_status.h"
#include "kestrune_sync/engine/sync_controller.h"
#include "kits/brisquel/controls/bq_painters.h"
#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "l10n/catalogues.h"
#include "l10n/date_format.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/log_areas.h"
#include "settings/views/page_parts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace pebbla::settings {

namespace {

constexpr int kAvatarSize = 48;
const QString kAppId = QStringLiteral("pebbla");

// Compares with the member names exactly, so a different case or an unknown platform gives none.
// Callers must cope with that: desktopName then gives no name and isDesktopDevice gives false.
std::optional<sync::DevicePlatform> platformOf(const QString& name) {
    for (const auto platform :
         {sync::DevicePlatform::android, sync::DevicePlatform::ios, sync::DevicePlatform::macos,
          sync::DevicePlatform::windows, sync::DevicePlatform::linux})
        if (sync::memberName(platform) == name) return platform;
    return std::nullopt;
}

// The product name a computer's line begins with; none for a phone.
std::optional<QString> desktopName(const sync::AccountDevice& device,
                                   const l10n::KestruneSyncLocalizations& texts) {
    // An unknown platform is treated as android, which lands in the default branch and so yields
    // no product name, the same as a phone.
    switch (platformOf(device.platform).value_or(sync::DevicePlatform::android)) {
        case sync::DevicePlatform::macos:
            return texts.platformMac();
        case sync::DevicePlatform::windows:
            return texts.platformWindows();
        case sync::DevicePlatform::linux:
            return texts.platformLinux();
        default:
            return std::nullopt;
    }
}

// The avatar as a button: pressing it shows the photo or the initial. The focus ring goes around the
// avatar, where the photo cannot cover it.
class AvatarButton final : public QAbstractButton {
  public:
    AvatarButton(sync::AccountService& service, QWidget* parent) : QAbstractButton(parent) {
        // The button is larger than the avatar by the gap on both sides: 48 + 2 * 3 = 54 pixels
        // square. That margin is where the focus ring is drawn.
        setFixedSize(kAvatarSize + 2 * kFocusGap, kAvatarSize + 2 * kFocusGap);
        setCursor(Qt::PointingHandCursor);
        avatar_ = new board::AccountAvatar(service, kAvatarSize, this);
        avatar_->move(kFocusGap, kFocusGap);
        // The avatar is a child lying over the button, so without this it would receive the
        // presses and the button would never emit clicked.
        avatar_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    // Draws nothing but the focus ring, since the child avatar paints itself on top of this
    // widget.
    void paintEvent(QPaintEvent*) override {
        if (!hasFocus()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(brisquel::BqPalette::of(this).accent.toQColor(), 2));
        p.setBrush(Qt::NoBrush);
        // The ring's corner follows an avatar corner of two sevenths of its size: 48 * 2 / 7 is
        // about 13.7, plus the gap of 3, less 1 for the inset of the line, gives about 15.7.
        const double radius = kAvatarSize * 2.0 / 7.0 + kFocusGap - 1;
        // The pen is 2 wide and centred on the path, so an inset of 1 keeps the whole line inside
        // the widget. It covers the outer 2 pixels and leaves 1 pixel free before the avatar.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
    }

  private:
    static constexpr int kFocusGap = 3;
    board::AccountAvatar* avatar_;
};

// A small rounded label beside the current device.
class TextBadge final : public QLabel {
  public:
    TextBadge(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setTextFormat(Qt::PlainText);
        setContentsMargins(8, 2, 8, 2);
        // Font and text colour are set again at each theme change. The frame and fill need no such
        // step, because paintEvent reads the palette anew on every paint.
        brisquel::BqThemeHub::restyleOnChange(this, [this] {
            setFont(brisquel::BqTypography::caption12(this).font);
            QPalette colours = palette();
            colours.setColor(QPalette::WindowText, brisquel::BqPalette::of(this).text.toQColor());
            setPalette(colours);
        });
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto palette = brisquel::BqPalette::of(this);
        p.setPen(QPen(palette.controlBorder.toQColor(), palette.borderWidth()));
        p.setBrush(palette.surfaceAlt.toQColor());
        const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Half the height as the radius makes the ends full half circles, whatever the font size.
        p.drawRoundedRect(face, face.height() / 2, face.height() / 2);
        // The painter must be closed before QLabel paints the text, because a widget can have only
        // one active painter at a time.
        p.end();
        QLabel::paintEvent(event);
    }
};

// The key becomes the object name. refreshStatus looks up the resolve and sync-now buttons by it,
// so a key changed at the call must be changed there too.
varnholt::VhButton* sectionButton(QWidget* parent, const QString& label, const QString& key,
                                  varnholt::VhButtonKind kind, std::function<void()> action) {
    auto* button = new varnholt::VhButton(
        label, runtime::guarded(runtime::area::conta, u"falha no botão da conta", std::move(action)), kind,
        parent);
    button->setObjectName(key);
    return button;
}

// Like sectionButton, gives the label an object name. The status, pending and rejected labels are
// created empty and later found and filled by that name.
QLabel* keyedLabel(QWidget* parent, PageText role, const QString& text, const QString& key) {
    auto* label = pageLabel(parent, role, text);
    label->setObjectName(key);
    return label;
}

}  // namespace

// Keeps this app's devices only, then puts the current one first and the rest by latest sighting.
// With A current and seen at 10:00, B seen at 12:00 and C at 11:00, the order is A, B, C. The
// stable sort leaves devices with equal times in the order they came.
std::vector<sync::AccountDevice> listedDevices(std::vector<sync::AccountDevice> devices) {
    std::erase_if(devices, [](const sync::AccountDevice& d) { return d.appId != kAppId; });
    std::stable_sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) {
        if (a.current != b.current) return a.current;
        return a.lastSeenAt > b.lastSeenAt;
    });
    return devices;
}

// A platform name that platformOf does not know compares unequal to all three, so such a device
// gets the phone icon and the "this device" wording.
bool isDesktopDevice(const sync::AccountDevice& device) {
    const auto platform = platformOf(device.platform);
    return platform == sync::DevicePlatform::macos || platform == sync::DevicePlatform::windows ||
           platform == sync::DevicePlatform::linux;
}

// The time is shown in this computer's time zone and in the given locale's format. A desktop's
// product name goes in front; for a phone or an unknown platform the line holds the time alone.
QString deviceSeenLine(const sync::AccountDevice& device, const l10n::KestruneSyncLocalizations& texts,
                       QStringView localeName) {
    // The count is in microseconds and Qt wants milliseconds, so 1,700,000,000,123,456 becomes
    // 1,700,000,000,123.
    const qint64 micros = device.lastSeenAt.time_since_epoch().count();
    const QDateTime seen = QDateTime::fromMSecsSinceEpoch(micros / 1000).toLocalTime();
    const QString line = texts.deviceLastSeen(l10n::formatDateSkeletons(seen, {u"yMd", u"Hm"}, localeName));
    if (const auto name = desktopName(device, texts)) return texts.deviceDetailsLine(*name, line);
    return line;
}

// Takes the present profile and status first, then subscribes to changes, and only then builds the
// page, since rebuild() chooses and fills it from those fields. The sync controller may be null,
// in which case status_ keeps its initial value. The account service is used without a check and
// must be there.
AccountSettingsSection::AccountSettingsSection(AccountSectionServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("settings-account-section"));
    column_ = pageColumn(this);
    if (const auto& session = services_.account->currentSession())
        profile_ = sync::AccountProfile::of(*session);
    if (services_.controller) {
        status_ = services_.controller->status();
        statusConnection_ =
            connect(services_.controller, &sync::SyncController::statusChanged, this,
                    runtime::guarded(runtime::area::conta, u"estado na seção da conta",
                                     [this](const sync::SyncStatus& status) { showStatus(status); }));
    }
    // The callback belongs to the account service's subscription, not to a Qt connection, so it
    // checks this pointer itself before using the section.
    const QPointer<AccountSettingsSection> self(this);
    profileSubscription_ = services_.account->onProfileChanged(runtime::guarded(
        runtime::area::conta, u"perfil na seção da conta",
        [self](const std::optional<sync::AccountProfile>& p) {
            if (!self) return;
            // Compares ids, with none for signed out. Signing in, signing out and changing user
            // all count as another user, while a new display name for the same id does not and so
            // does not reload the devices.
            const bool otherUser = (p ? std::optional(p->user.id) : std::nullopt) !=
                                   (self->profile_ ? std::optional(self->profile_->user.id) : std::nullopt);
            // The avatar follows the photo by itself; keeping the page keeps the focus on the avatar
            // that was just pressed.
            const bool sameNames = p && self->profile_ && p->user == self->profile_->user;
            // Stored before the early return, because the avatar's click handler reads photoHidden
            // from it, and before rebuild(), which picks the page by whether a profile is set.
            self->profile_ = p;
            if (sameNames) return;
            // The page is rebuilt before the devices are loaded, so the load fills the new page's
            // box and not the one being removed.
            self->rebuild();
            if (otherUser)
                runtime::startDetached(runtime::area::conta, u"aparelhos da conta", self->loadDevices());
        }));
    rebuild();
    runtime::startDetached(runtime::area::conta, u"aparelhos da conta", loadDevices());
}

// The flag goes down first, so a coroutine that resumes from now on leaves without using the
// section. The profile subscription and the status connection are then dropped while the members
// their callbacks use still exist.
AccountSettingsSection::~AccountSettingsSection() {
    *alive_ = false;
    profileSubscription_ = {};
    disconnect(statusConnection_);
}

// Loads the device list and shows it. Two fields hold the state: no list and no failure means
// loading, the failure flag means failed, and a list, even an empty one, means loaded.
// devicesShown is emitted after a result is shown or when nobody is signed in, but not by a load
// that was overtaken or whose section is gone.
QCoro::Task<void> AccountSettingsSection::loadDevices() {
    const std::weak_ptr<bool> alive = alive_;
    // Numbers the loads so that only the newest may show its result. If load 1 is still waiting
    // when a retry starts load 2, the answer to load 1 finds 1 != 2 and is dropped, whichever
    // arrives first.
    const quint64 load = ++loads_;
    // Goes back to the loading state when a list or a failure is on show. In the loading state
    // already there is nothing to clear, and the progress line stays as it is.
    if (devices_ || devicesFailed_) {
        devices_.reset();
        devicesFailed_ = false;
        rebuildDevices();
    }
    // After a sign-out this leaves the former user's devices cleared. The load number has been
    // raised as well, so a listing still under way for that user cannot bring them back.
    if (!services_.account->currentSession()) {
        emit devicesShown();
        co_return;
    }
    // The result waits in a local until the check below, since the section may be gone by the time
    // the listing ends. It stays empty when the listing throws, and that is what marks the
    // failure.
    std::optional<std::vector<sync::AccountDevice>> loaded;
    try {
        auto listing = services_.account->listDevices();
        loaded = listedDevices(co_await std::move(listing));
    } catch (...) {
        // The account's loader has logged the failure already.
    }
    // The order of the tests matters: loads_ is a member, so it may be read only once the section
    // is known to be alive.
    if (alive.expired() || !*alive.lock() || load != loads_) co_return;
    devices_ = std::move(loaded);
    devicesFailed_ = !devices_.has_value();
    rebuildDevices();
    emit devicesShown();
}

// Turns the sync button off for the length of the run, then reloads the devices.
QCoro::Task<void> AccountSettingsSection::runSyncNow() {
    const std::weak_ptr<bool> alive = alive_;
    syncingNow_ = true;
    // Needed because syncingNow_ is not part of the sync status: without this call the button
    // would change only at the next status signal.
    refreshStatus();
    auto syncing = services_.actions->syncNow();
    co_await std::move(syncing);
    if (alive.expired() || !*alive.lock()) co_return;
    syncingNow_ = false;
    refreshStatus();
    auto loading = loadDevices();
    co_await std::move(loading);
}

// Reloads the devices after the decision whatever its outcome, as no result is looked at.
QCoro::Task<void> AccountSettingsSection::runResolve() {
    const std::weak_ptr<bool> alive = alive_;
    auto resolving = services_.actions->resolvePendingSwitch(this);
    co_await std::move(resolving);
    if (alive.expired() || !*alive.lock()) co_return;
    auto loading = loadDevices();
    co_await std::move(loading);
}

// The device is taken by value, so it lives in the coroutine's frame. The row and the button it
// came from can be removed by a rebuild while the request is under way. The list is loaded again
// only if the device was really revoked.
QCoro::Task<void> AccountSettingsSection::runRevoke(sync::AccountDevice device) {
    const std::weak_ptr<bool> alive = alive_;
    auto revoking = services_.actions->revokeDevice(this, std::move(device));
    const bool revoked = co_await std::move(revoking);
    if (!revoked || alive.expired() || !*alive.lock()) co_return;
    auto loading = loadDevices();
    co_await std::move(loading);
}

// Replaces the whole page by the one that fits profile_. Focus and other widget state of the old
// page are lost, so the profile callback avoids this call when only the photo changed.
void AccountSettingsSection::rebuild() {
    if (content_) {
        // Deletion waits for the event loop, because the change may come from a button of this
        // very page whose handler is still running. Hiding it at once keeps the old and new pages
        // from showing together.
        content_->hide();
        content_->deleteLater();
    }
    // Both point into the page being removed, and the signed-out page does not set them again.
    // Null makes rebuildDevices and refreshStatus return early.
    devicesBox_ = nullptr;
    statusRow_ = nullptr;
    content_ = profile_ ? buildSignedIn() : buildSignedOut();
    column_->addWidget(content_);
    // The signed-in page is built with empty status labels and an empty device box; these calls
    // fill them from the fields, so a list already loaded survives a rebuild.
    if (profile_) {
        rebuildDevices();
        refreshStatus();
    }
}

// Builds the page without reading status_ or the device fields, so nothing here needs a refresh
// while it is up.
QWidget* AccountSettingsSection::buildSignedOut() {
    const auto& app = l10n::AppLocalizations::of(this);
    const auto& texts = l10n::KestruneSyncLocalizations::of(this);
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("settings-account-signed-out"));
    auto* column = pageColumn(page);
    column->addWidget(pageLabel(page, PageText::secondary, app.signInDialogBody()));
    column->addSpacing(16);
    const QPointer<AccountSettingsSection> self(this);
    auto* signIn = sectionButton(page, texts.signIn(), QStringLiteral("settings-account-sign-in"),
                                 varnholt::VhButtonKind::primary, [self] {
                                     if (self && self->services_.openSignIn) self->services_.openSignIn(self);
                                 });
    // A status made up on the spot gives the row the signed-out text, whatever the controller last
    // reported.
    sync::SyncStatus signedOut;
    signedOut.state = sync::SyncState::signedOut;
    column->addWidget(
        actionRow(page, texts.kestruneAccountTitle(), board::syncStatusText(texts, signedOut), signIn));
    column->addStretch(1);
    return page;
}

// Builds the page from profile_, which must be set. It also sets statusRow_ and devicesBox_, whose
// content is left to refreshStatus and rebuildDevices.
QWidget* AccountSettingsSection::buildSignedIn() {
    const auto& app = l10n::AppLocalizations::of(this);
    const auto& texts = l10n::KestruneSyncLocalizations::of(this);
    const auto& user = profile_->user;
    const QPointer<AccountSettingsSection> self(this);
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("settings-account-signed-in"));
    auto* column = pageColumn(page);

    // 1. Who.
    auto* header = new QWidget(page);
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(0, 0, 0, 0);
    headerLine->setSpacing(12);
    auto* avatar = new AvatarButton(*services_.account, header);
    avatar->setObjectName(QStringLiteral("settings-account-avatar"));
    avatar->setToolTip(texts.showPhotoOrInitial());
    avatar->setAccessibleName(texts.showPhotoOrInitial());
    QObject::connect(avatar, &QAbstractButton::clicked, this,
                     runtime::guarded(runtime::area::conta, u"falha ao trocar a foto", [self] {
                         // The flag is read from profile_ at the press, not when the page was
                         // built, because the page stays when only the photo setting changes. If
                         // photoHidden is false, the first press asks for true; once the profile
                         // callback has stored that, the next press asks for false.
                         if (!self || !self->profile_) return;
                         runtime::startDetached(
                             runtime::area::conta, u"falha ao trocar a foto",
                             self->services_.account->setPhotoHidden(!self->profile_->photoHidden));
                     }));
    headerLine->addWidget(avatar, 0, Qt::AlignVCenter);
    auto* names = new QWidget(header);
    auto* namesColumn = pageColumn(names, 2);
    namesColumn->addWidget(keyedLabel(names, PageText::heading, board::accountDisplayTitle(user),
                                      QStringLiteral("settings-account-name")));
    // A name made of blanks trims to empty and counts as none. The email gets its own line only
    // beside a real name.
    const bool hasName = !user.displayName.value_or(QString()).trimmed().isEmpty();
    if (hasName && user.email && !user.email->isEmpty())
        namesColumn->addWidget(
            keyedLabel(names, PageText::secondary, *user.email, QStringLiteral("settings-account-email")));
    headerLine->addWidget(names, 1, Qt::AlignVCenter);
    column->addWidget(header);
    column->addSpacing(12);

    // 2. What an account does.
    column->addWidget(pageLabel(page, PageText::secondary, app.accountSyncExplanation()));
    column->addSpacing(24);

    // 3. Sync.
    column->addWidget(pageLabel(page, PageText::heading, texts.sync()));
    column->addSpacing(8);
    auto* status = new QWidget(page);
    statusRow_ = status;
    auto* statusLine = new QHBoxLayout(status);
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(16);
    auto* statusTexts = new QWidget(status);
    auto* statusColumn = pageColumn(statusTexts, 2);
    auto* titleLine = new QHBoxLayout();
    titleLine->setSpacing(8);
    titleLine->addWidget(pageLabel(statusTexts, PageText::bold, texts.status()), 0, Qt::AlignTop);
    auto* statusText = keyedLabel(statusTexts, PageText::body, {}, QStringLiteral("settings-account-status"));
    titleLine->addWidget(statusText, 1, Qt::AlignTop);
    statusColumn->addLayout(titleLine);
    statusColumn->addWidget(
        keyedLabel(statusTexts, PageText::secondary, {}, QStringLiteral("settings-account-pending")));
    statusColumn->addWidget(
        keyedLabel(statusTexts, PageText::secondary, {}, QStringLiteral("settings-account-rejected")));
    statusLine->addWidget(statusTexts, 1, Qt::AlignVCenter);
    // This button and the sync button share one place in the row: refreshStatus shows this one
    // while an account switch is pending and the other one otherwise.
    auto* resolve = sectionButton(
        status, texts.decideNow(), QStringLiteral("settings-account-resolve"),
        varnholt::VhButtonKind::primary, [self] {
            if (self)
                runtime::startDetached(runtime::area::conta, u"falha ao decidir a troca", self->runResolve());
        });
    auto* syncNow =
        sectionButton(status, texts.syncNow(), QStringLiteral("settings-account-sync-now"),
                      varnholt::VhButtonKind::secondary, [self] {
                          if (self)
                              runtime::startDetached(runtime::area::conta, u"falha ao sincronizar agora",
                                                     self->runSyncNow());
                      });
    syncNow->setIcon(brisquel::BqIcons::reload);
    statusLine->addWidget(resolve, 0, Qt::AlignVCenter);
    statusLine->addWidget(syncNow, 0, Qt::AlignVCenter);
    column->addWidget(status);
    column->addSpacing(24);

    // 4. Devices.
    column->addWidget(pageLabel(page, PageText::heading, texts.devicesTitle()));
    column->addSpacing(4);
    column->addWidget(pageLabel(page, PageText::secondary, texts.devicesDescription()));
    column->addSpacing(8);
    auto* devices = new QWidget(page);
    devices->setObjectName(QStringLiteral("settings-account-devices"));
    // The layout installs itself on the widget. rebuildDevices casts it back to QVBoxLayout
    // without a check, so the type must stay the same.
    new QVBoxLayout(devices);
    devices->layout()->setContentsMargins(0, 0, 0, 0);
    devices->layout()->setSpacing(8);
    devicesBox_ = devices;
    column->addWidget(devices);
    column->addSpacing(24);

    // 5. Sign out here, and 6. delete the account, under the account's name.
    column->addWidget(pageLabel(page, PageText::heading, texts.kestruneAccountTitle()));
    column->addSpacing(8);
    auto* signOut = sectionButton(
        page, texts.signOut(), QStringLiteral("settings-account-sign-out"), varnholt::VhButtonKind::secondary,
        [self] {
            if (!self) return;
            // The lambda is a coroutine and a temporary, so anything it captured would die with it
            // at the first wait. Arguments are kept in the coroutine's frame instead. The place is
            // a QPointer, which turns null if the section is destroyed meanwhile, and the section
            // is not used after the wait.
            runtime::startDetached(
                runtime::area::conta, u"falha ao sair da conta",
                [](board::AccountActions* actions, QPointer<QWidget> place) -> QCoro::Task<void> {
                    auto leaving = actions->signOut(place);
                    co_await std::move(leaving);
                }(self->services_.actions, self.data()));
        });
    column->addWidget(
        actionRow(page, app.signOutOnThisComputer(), app.signOutOnThisComputerDescription(), signOut));
    column->addSpacing(16);

    auto* remove = sectionButton(page, texts.deleteAccountAction(), QStringLiteral("settings-account-delete"),
                                 varnholt::VhButtonKind::secondary, [self] {
                                     if (!self) return;
                                     // Arguments instead of captures for the same reason as in the
                                     // sign-out button.
                                     runtime::startDetached(runtime::area::conta, u"falha ao apagar a conta",
                                                            [](board::AccountActions* actions,
                                                               QPointer<QWidget> place) -> QCoro::Task<void> {
                                                                auto deleting = actions->deleteAccount(place);
                                                                co_await std::move(deleting);
                                                            }(self->services_.actions, self.data()));
                                 });
    column->addWidget(actionRow(page, texts.deleteAccountAction(), texts.deleteAccountDescription(), remove));
    column->addStretch(1);
    return page;
}

void AccountSettingsSection::showStatus(const sync::SyncStatus& status) {
    status_ = status;
    refreshStatus();
}

// Writes status_ and syncingNow_ into the existing widgets instead of rebuilding the page, so
// focus is kept. It does nothing on the signed-out page.
void AccountSettingsSection::refreshStatus() {
    if (!statusRow_) return;
    const auto& texts = l10n::KestruneSyncLocalizations::of(this);
    // The time goes into the status text; the services' clock is used when there is one, else the
    // system's.
    const QDateTime now =
        QDateTime::fromMSecsSinceEpoch((services_.clock ? *services_.clock : runtime::systemClock()).nowMs());
    // This is the undecided account switch, not the count status_.pending. With 3 changes waiting
    // the count label shows, but during such a switch it is hidden even though the count is still
    // 3.
    const bool pending = status_.state == sync::SyncState::accountSwitchPending;
    if (auto* text = statusRow_->findChild<QLabel*>(QStringLiteral("settings-account-status")))
        text->setText(board::syncStatusText(texts, status_, now));
    if (auto* count = statusRow_->findChild<QLabel*>(QStringLiteral("settings-account-pending"))) {
        const bool show = status_.pending >= 1 && !pending;
        count->setText(show ? texts.changesToSend(status_.pending) : QString());
        count->setVisible(show);
    }
    if (auto* rejected = statusRow_->findChild<QLabel*>(QStringLiteral("settings-account-rejected"))) {
        const bool show = board::syncRecordsRejected(status_);
        rejected->setText(show ? texts.someChangesNotSynced() : QString());
        rejected->setVisible(show);
    }
    if (auto* resolve =
            statusRow_->findChild<varnholt::VhButton*>(QStringLiteral("settings-account-resolve")))
        resolve->setVisible(pending);
    if (auto* syncNow =
            statusRow_->findChild<varnholt::VhButton*>(QStringLiteral("settings-account-sync-now"))) {
        syncNow->setVisible(!pending);
        // Off while a sync started here is running, and also in the needsUpdate state, where the
        // button stays visible but cannot be pressed.
        syncNow->setEnabled(!syncingNow_ && status_.state != sync::SyncState::needsUpdate);
    }
}

// Empties the box and fills it for the current state: failed, loading, empty or a row for each
// device.
void AccountSettingsSection::rebuildDevices() {
    if (!devicesBox_) return;
    auto* box = static_cast<QVBoxLayout*>(devicesBox_->layout());
    // Taking an item out of the layout deletes neither the item nor its widget, so both are
    // handled here. The widget is deleted later because it may hold the retry button whose click
    // led here.
    while (auto* item = box->takeAt(0)) {
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    const auto& app = l10n::AppLocalizations::of(this);
    const auto& texts = l10n::KestruneSyncLocalizations::of(this);
    // Must be tested before the missing list below: a failed load has no list either and would
    // otherwise show as loading for good.
    if (devicesFailed_) {
        auto* row = new QWidget(devicesBox_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(16);
        line->addWidget(keyedLabel(row, PageText::body, app.devicesLoadFailed(),
                                   QStringLiteral("settings-account-devices-failed")),
                        1);
        const QPointer<AccountSettingsSection> self(this);
        line->addWidget(
            sectionButton(row, app.tryAgainSecond(), QStringLiteral("settings-account-devices-retry"),
                          varnholt::VhButtonKind::secondary,
                          [self] {
                              if (self)
                                  runtime::startDetached(runtime::area::conta, u"aparelhos da conta",
                                                         self->loadDevices());
                          }),
            0, Qt::AlignTop);
        box->addWidget(row);
        return;
    }
    if (!devices_) {
        auto* busy = new brisquel::BqLinearProgress(texts.devicesTitle(), devicesBox_);
        busy->setObjectName(QStringLiteral("settings-account-devices-loading"));
        busy->setFixedSize(28, 2);
        box->addWidget(busy);
        return;
    }
    if (devices_->empty()) {
        box->addWidget(keyedLabel(devicesBox_, PageText::body, texts.noDevices(),
                                  QStringLiteral("settings-account-devices-empty")));
        return;
    }
    for (const auto& device : *devices_) box->addWidget(buildDeviceRow(device, devicesBox_));
}

// Builds one row: icon, name with the last sighting, then a badge for the current device or a
// sign-out button for another one.
QWidget* AccountSettingsSection::buildDeviceRow(const sync::AccountDevice& device, QWidget* parent) {
    const auto& texts = l10n::KestruneSyncLocalizations::of(this);
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("settings-account-device-") + device.id);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 4, 0, 4);
    line->setSpacing(12);
    const bool desktop = isDesktopDevice(device);
    auto* icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("settings-account-device-icon"));
    icon->setFixedSize(24, 24);
    // Paints the icon again at each theme change, as a pixmap holds fixed colours.
    brisquel::BqThemeHub::restyleOnChange(icon, [icon, desktop] {
        const auto record =
            brisquel::BqIcon::sized(icon, desktop ? brisquel::BqIcons::laptop : brisquel::BqIcons::phone, 24);
        const qreal ratio = icon->devicePixelRatioF();
        // The pixmap has the screen's real pixels, so at a ratio of 2 it is 48 by 48. With the
        // ratio set on it, the painter still works in 24 by 24 units and the icon stays sharp.
        QPixmap pixmap(QSize(24, 24) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        record.paint(p, QRectF(0, 0, 24, 24));
        p.end();
        icon->setPixmap(pixmap);
    });
    line->addWidget(icon, 0, Qt::AlignVCenter);
    auto* labels = new QWidget(row);
    auto* labelColumn = pageColumn(labels, 2);
    labelColumn->addWidget(
        keyedLabel(labels, PageText::bold, device.name, QStringLiteral("settings-account-device-name")));
    labelColumn->addWidget(
        keyedLabel(labels, PageText::secondary,
                   deviceSeenLine(device, texts, l10n::AppLocalizations::of(this).localeName()),
                   QStringLiteral("settings-account-device-seen")));
    line->addWidget(labels, 1, Qt::AlignVCenter);
    // The current device has no revoke button; the page's own sign-out row serves for it.
    if (device.current) {
        auto* badge = new TextBadge(desktop ? texts.thisComputer() : texts.thisDevice(), row);
        badge->setObjectName(QStringLiteral("settings-account-device-current"));
        line->addWidget(badge, 0, Qt::AlignVCenter);
    } else {
        const QPointer<AccountSettingsSection> self(this);
        line->addWidget(sectionButton(row, texts.signOutDeviceAction(),
                                      QStringLiteral("settings-account-revoke-") + device.id,
                                      varnholt::VhButtonKind::secondary,
                                      [self, device] {
                                          if (self)
                                              runtime::startDetached(runtime::area::conta,
                                                                     u"falha ao desconectar o aparelho",
                                                                     self->runRevoke(device));
                                      }),
                        0, Qt::AlignVCenter);
    }
    return row;
}

}  // namespace pebbla::settings
