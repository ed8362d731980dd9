#pragma once

#include "board/views/sync_status.h"
// moc reads the compiler's predefined macros, among them `linux`, which the account headers use as a name.
#ifndef Q_MOC_RUN
#include "kestrune_sync/account/account_service.h"
#endif
#include "kits/varnholt/menus/vh_menus.h"

namespace pebbla::sync {
class SyncEngine;
}

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QPointer>
#include <QWidget>

class QPainter;

#include <functional>
#include <memory>
#include <optional>

namespace pebbla::board {

class ElidedLine;

// The name an account is shown by: the trimmed display name, else the e-mail, else the first eight
// characters of the user id.
QString accountDisplayTitle(const sync::AccountUser& user);
// The avatar's letter: the first grapheme of the title in the locale's upper case.
QString accountInitial(const QString& title, const QLocale& locale);
// The letter of a user's avatar: from the trimmed display name, else the trimmed e-mail; empty without
// either (the avatar then shows the person icon).
QString avatarInitial(const sync::AccountUser& user, const QLocale& locale);

// A downloaded photo decoded for an avatar of `pixels` device pixels: scaled while it is decoded to cover
// the square, centred and cut to it. A null image when the file is not a readable image or would take
// more memory than an avatar may.
QImage decodeAvatarPhoto(const QString& file, int pixels);

// An avatar in `box`: the photo when one is given, else the letter (or the person icon) on the avatar
// colour, in a rounded square with the high-contrast outline where the theme asks for one. Without a
// profile, nothing.
void paintAvatar(QPainter& painter, const QRectF& box, const std::optional<sync::AccountProfile>& profile,
                 const QImage& photo, const QWidget* widget);
// The profile photo an avatar shows, owned by the avatar's widget: the cache's file for the profile's
// address (from memory first), decoded at the avatar's size in device pixels. A result that comes after
// the profile moved to another address, or after the widget went, is dropped.
class AvatarPhoto {
  public:
    AvatarPhoto(QWidget& owner, int size, sync::ProfilePhotoCache* photos)
        : owner_(&owner), size_(size), photos_(photos) {}
    // Takes a new profile: keeps the photo while its address stays, else loads the new address's.
    void follow(const std::optional<sync::AccountProfile>& profile);
    // Whether the profile's own photo is ready and not hidden by it.
    bool shows(const std::optional<sync::AccountProfile>& profile) const;
    // The photo to draw for the profile; null for the initial.
    QImage imageFor(const std::optional<sync::AccountProfile>& profile) const;

  private:
    QCoro::Task<void> load(QString url);

    QPointer<QWidget> owner_;
    int size_;
    sync::ProfilePhotoCache* photos_;
    // The address the profile asks for, the one on its way, and the one the image came from.
    std::optional<QString> wanted_;
    std::optional<QString> loading_;
    std::optional<QString> shownUrl_;
    QImage image_;
};

// The account's avatar at a size: the profile's photo, else the initial square, of the account service's
// current profile, following its profile stream.
class AccountAvatar : public QWidget {
    Q_OBJECT
  public:
    AccountAvatar(sync::AccountService& service, int size, QWidget* parent = nullptr);
    const std::optional<sync::AccountProfile>& profile() const { return profile_; }
    QString initial() const;
    // Whether the photo shows (else the initial).
    bool showsPhoto() const { return photo_.shows(profile_); }
    QSize sizeHint() const override { return {size_, size_}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int size_;
    std::optional<sync::AccountProfile> profile_;
    AvatarPhoto photo_;
    data::Subscription subscription_;
};

// The unsent-changes question of sign-out.
enum class UnsentChoice { retry, discard };
QString toString(UnsentChoice choice);  // "_UnsentChoice.retry"

struct UnsentChangesDialog {
    // None when the person cancelled or dismissed it.
    static QCoro::Task<std::optional<UnsentChoice>> show(QWidget* context, qint64 unsent);
};

// "Update Pebbla": the notice for a version the server no longer syncs with.
QCoro::Task<void> showUpdateNotice(QWidget* context);

// What the card's menu runs; an empty callback leaves its entry disabled.
struct AccountCardActions {
    std::function<void()> openAccountSettings;
    std::function<void()> openSettings;
    std::function<void()> openSignIn;
    std::function<void()> syncNow;
    std::function<void()> signOut;
    std::function<void()> resolvePendingSwitch;
};

// The account card at the bottom of the sidebar: who is signed in and a short sync status, and a menu of
// account actions; signed out, a sign-in entry.
class AccountCard : public QWidget {
    Q_OBJECT
  public:
    struct Inputs {
        AccountCardActions actions;
        // The raw status's presenter (the card owns it).
        std::unique_ptr<SyncStatusPresenter> presenter;
        // Whether the first download after a sign-in runs; refresh() is called when it changes.
        std::function<bool()> firstPullRunning;
        // Where the profile's photo comes from; none: the avatar shows the initial only.
        sync::ProfilePhotoCache* photos = nullptr;
    };
    explicit AccountCard(Inputs inputs, QWidget* parent = nullptr);
    ~AccountCard() override;

    void setProfile(std::optional<sync::AccountProfile> profile);
    // Follows the service's profile stream from its current profile on.
    void followProfiles(sync::AccountService& service);
    // The first-pull flag changed.
    void refresh();

    const std::optional<sync::AccountProfile>& profile() const { return profile_; }
    SyncStatusPresenter& presenter() const { return *presenter_; }
    QString title() const;
    // The subtitle line; empty when none shows.
    QString subtitle() const;
    // The entries the menu would have now.
    std::vector<QString> menuLabels() const;
    // Opens the menu at the card (signed in) or the sign-in (signed out).
    void activate();
    // Whether the avatar shows the profile's photo (else the initial).
    bool showsPhoto() const;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    std::vector<varnholt::VhMenuEntry> buildMenu() const;
    void rebuild();

    AccountCardActions actions_;
    std::unique_ptr<SyncStatusPresenter> presenter_;
    std::function<bool()> firstPullRunning_;
    std::optional<sync::AccountProfile> profile_;
    data::Subscription profileSubscription_;
    AvatarPhoto photo_;
    ElidedLine* title_;
    ElidedLine* subtitle_;
    bool hovered_ = false;
};

// The card over the process's engine and account: the presenter follows the controller, the subtitle the
// first-pull guard, the card the account service's profiles.
AccountCard* makeAccountCard(sync::SyncEngine& engine, sync::AccountService& account,
                             AccountCardActions actions, QWidget* parent = nullptr,
                             runtime::Scheduler& scheduler = runtime::systemScheduler());

}  // namespace pebbla::board
