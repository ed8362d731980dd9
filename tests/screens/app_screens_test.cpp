// The screens gallery: the sidebar's account card in every sync state and the account section signed in
// and signed out, in light, dark and high contrast, in English, German and Japanese.

#include "board/views/account_card.h"
#include "board/views/sync_status.h"
#include "tests/settings/account_section_rig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace pebbla::test {
namespace {

using namespace std::chrono_literals;
using sync::SyncState;

// The folder is made on demand, and mkpath also succeeds when it already exists. The macro must
// expand to a string literal, as QStringLiteral needs one.
QString picturePath(const QString& name) {
    const QString folder = QStringLiteral(PEBBLA_TEST_PICTURES);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

// A stand-in for a person's photo: a head and shoulders on a soft background, as PNG bytes.
QByteArray portraitPng() {
    // A QImage built from a size starts with undefined pixels, so the gradient has to cover the
    // whole rectangle before the shapes are drawn.
    QImage image(192, 192, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 192);
    sky.setColorAt(0, QColor(0x9f, 0xc9, 0xe8));
    sky.setColorAt(1, QColor(0xe8, 0xd7, 0xb0));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5a, 0x3e, 0x2b));
    // The shoulders reach down to y = 128 + 120 = 248, past the 192-pixel edge, so only their
    // upper part shows. The head below ends at y = 40 + 80 = 120, just above them.
    p.drawEllipse(QRectF(28, 128, 136, 120));
    p.setBrush(QColor(0xd9, 0xa0, 0x7a));
    p.drawEllipse(QRectF(62, 40, 68, 80));
    // Painting has to end before the image is encoded.
    p.end();
    return account::pngBytes(image);
}

// Every label shows its whole text: none is cut at its own edge.
void expectWholeLabels(QWidget* root, const QString& picture) {
    for (auto* label : root->findChildren<QLabel*>()) {
        // Hidden and empty labels have nothing to cut, and a wrapping label may rightly be
        // narrower than its size hint. isVisibleTo() looks at visibility relative to the root, so
        // the root itself need not be on screen.
        if (!label->isVisibleTo(root) || label->text().isEmpty() || label->wordWrap()) continue;
        EXPECT_GE(label->width(), label->sizeHint().width())
            << picture.toStdString() << ": " << label->text().toStdString();
    }
}

TEST(AppScreens, AccountCardInEverySyncState) {
    const SyncState states[] = {SyncState::idle,  SyncState::syncing,     SyncState::offline,
                                SyncState::error, SyncState::needsUpdate, SyncState::accountSwitchPending};
    for (const GalleryLook& look : kGalleryLooks) {
        for (const char* locale : kGalleryLocales) {
            SectionRig rig(QString::fromLatin1(locale), look.mode);
            // Room for nine rows of 56 plus 16, 520 pixels in all: six sync states, the refused
            // record, the first pull and the card without a profile. Another card in the column
            // needs the count raised.
            rig.root->resize(260, 9 * 56 + 16);
            auto* column = new QVBoxLayout(rig.root.get());
            column->setSpacing(4);
            const sync::AccountProfile ana{
                {QStringLiteral("u-1234567890"), QStringLiteral("Ana Beatriz Lima de Albuquerque"),
                 QStringLiteral("ana@example.com")},
                {},
                false};
            // The first card shows a photo from the cache.
            const QString photoUrl = QStringLiteral("https://photos.example.com/ana.png");
            // The file lies in the folder that the rig also hands to its photo cache. It is
            // closed, and so flushed, before remember() ties the URL to it.
            const QString photoFile = rig.support.filePath(QStringLiteral("ana.png"));
            QFile photo(photoFile);
            ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
            photo.write(portraitPng());
            photo.close();
            rig.account->photos()->remember(photoUrl, photoFile);
            // `raw` is taken by value, so setting its last sync to three minutes before the wall
            // clock's now leaves the caller's status alone. The card belongs to the rig's root
            // through its parent.
            auto add = [&](sync::SyncStatus raw, std::optional<sync::AccountProfile> profile,
                           bool firstPull = false) {
                board::AccountCard::Inputs inputs;
                inputs.photos = rig.account->photos();
                raw.lastSyncAt = QDateTime::currentDateTime().addSecs(-3 * 60);
                inputs.presenter = std::make_unique<board::SyncStatusPresenter>(raw, rig.time);
                if (firstPull) inputs.firstPullRunning = [] { return true; };
                auto* card = new board::AccountCard(std::move(inputs), rig.root.get());
                card->setProfile(std::move(profile));
                column->addWidget(card);
            };
            for (SyncState state : states) {
                sync::SyncStatus raw;
                raw.state = state;
                sync::AccountProfile profile = ana;
                // `ana` has no photo URL, and each state works on a copy, so only the idle card
                // gets the cached picture.
                if (state == SyncState::idle) profile.photoUrl = photoUrl;
                add(raw, profile);
            }
            // The state stays idle while the error is set: refused records are told apart from
            // SyncState::error.
            sync::SyncStatus rejected;
            rejected.state = SyncState::idle;
            rejected.error =
                sync::SyncError{QStringLiteral("record_rejected"), QStringLiteral("refused"), {}};
            add(rejected, ana);
            // The second field, which holds the long name in `ana`, is empty here, so the card has
            // only an id and an address to work with while the first pull runs.
            add({},
                sync::AccountProfile{
                    {QStringLiteral("u-1234567890"), {}, QStringLiteral("ilse@example.com")}, {}, false},
                true);
            add({}, std::nullopt);
            rig.time.advance(600ms);  // the syncing card confirms its pass
            // Events are pumped after the clock moves, so that work queued by its timers is done
            // before the picture is taken.
            pumpEvents();
            const QString name = QStringLiteral("account-card-") + QString::fromLatin1(look.name) +
                                 QLatin1Char('-') + QString::fromLatin1(locale);
            // The name carries both the look and the locale, so no combination overwrites
            // another's picture.
            rig.root->grab().save(picturePath(name));
        }
    }
}

TEST(AppScreens, AccountSectionSignedInAndSignedOut) {
    for (const GalleryLook& look : kGalleryLooks) {
        for (const char* locale : kGalleryLocales) {
            for (const bool signedIn : {false, true}) {
                // English shows the served photo, the other languages the initial.
                account::TrustTestCertificate trust;
                // The trust and the photo server are declared before the rig, so they are in place
                // when it signs in and are destroyed after it.
                account::PhotoServer photos;
                photos.next.body = portraitPng();
                const bool withPhoto = qstrcmp(locale, "en") == 0;
                SectionRig rig(QString::fromLatin1(locale), look.mode);
                if (signedIn) {
                    rig.signIn(
                        "ana", "ana@example.test",
                        withPhoto ? std::optional(photos.url(QStringLiteral("/ana.png"))) : std::nullopt);
                    // The answer has to be injected before open(), which loads the device list and
                    // waits for it.
                    rig.server.inject(
                        {{"endpoint", "me/devices"}, {"status", 200}, {"body", mixedDevices()}});
                }
                auto* section = rig.open();
                if (signedIn) {
                    // A status with something to tell: changes waiting and records the server refused.
                    sync::SyncStatus busy;
                    busy.state = SyncState::offline;
                    busy.pending = 3;
                    busy.error = sync::SyncError{QStringLiteral("record_rejected"), {}, {}};
                    section->showStatus(busy);
                }
                // The settings dialog's page width; as tall as the section wants.
                const int width = 560;
                // heightForWidth() is not positive when the layout does not tie height to width;
                // the size hint is used then. The extra 48 is a margin of 24 on each side, so the
                // root is 560 + 48 = 608 wide.
                rig.root->resize(width + 48, section->heightForWidth(width) > 0
                                                 ? section->heightForWidth(width) + 48
                                                 : section->sizeHint().height() + 48);
                section->setGeometry(24, 24, width, rig.root->height() - 48);
                if (signedIn && withPhoto) {
                    auto* avatar = section->findChild<board::AccountAvatar*>();
                    ASSERT_NE(avatar, nullptr);
                    // The photo comes over the network, so grabbing at once could catch the
                    // initial instead.
                    EXPECT_TRUE(account::waitFor([&] { return avatar->showsPhoto(); }));
                    // The focus ring around the photo.
                    avatar->parentWidget()->setFocus(Qt::TabFocusReason);
                }
                pumpEvents();
                const QString name = QStringLiteral("account-section-") +
                                     (signedIn ? QStringLiteral("in-") : QStringLiteral("out-")) +
                                     QString::fromLatin1(look.name) + QLatin1Char('-') +
                                     QString::fromLatin1(locale);
                // Widths are read after the events are pumped, once pending layout work has been
                // handled.
                expectWholeLabels(section, name);
                rig.root->grab().save(picturePath(name));
            }
        }
    }
}

}  // namespace
}  // namespace pebbla::test
