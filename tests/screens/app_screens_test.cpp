// The screens gallery: the sidebar's account card in every sync state and the account section signed in
// and signed out, in light, dark and high contrast, in English, German and Japanese.

#include "board/views/account_card.h"
#include "board/views/sync_status.h"
#include "tests/settings/account_section_rig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QVBoxLayout>

namespace pebbla::test {
namespace {

using namespace std::chrono_literals;
using sync::SyncState;

struct Look {
    const char* name;
    gallery::GalleryMode mode;
};
constexpr Look kLooks[] = {{"light", gallery::GalleryMode::light},
                           {"dark", gallery::GalleryMode::dark},
                           {"hc", gallery::GalleryMode::highContrast}};
constexpr const char* kLocales[] = {"en", "de", "ja"};

QString picturePath(const QString& name) {
    const QString folder = QStringLiteral(PEBBLA_TEST_PICTURES);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + name + QStringLiteral(".png");
}

// Every label shows its whole text: none is cut at its own edge.
void expectWholeLabels(QWidget* root, const QString& picture) {
    for (auto* label : root->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(root) || label->text().isEmpty() || label->wordWrap()) continue;
        EXPECT_GE(label->width(), label->sizeHint().width())
            << picture.toStdString() << ": " << label->text().toStdString();
    }
}

TEST(AppScreens, AccountCardInEverySyncState) {
    const SyncState states[] = {SyncState::idle,  SyncState::syncing,     SyncState::offline,
                                SyncState::error, SyncState::needsUpdate, SyncState::accountSwitchPending};
    for (const Look& look : kLooks) {
        for (const char* locale : kLocales) {
            SectionRig rig(QString::fromLatin1(locale), look.mode);
            rig.root->resize(260, 9 * 56 + 16);
            auto* column = new QVBoxLayout(rig.root.get());
            column->setSpacing(4);
            const sync::AccountProfile ana{
                {QStringLiteral("u-1234567890"), QStringLiteral("Ana Beatriz Lima de Albuquerque"),
                 QStringLiteral("ana@example.com")},
                {},
                false};
            auto add = [&](sync::SyncStatus raw, std::optional<sync::AccountProfile> profile,
                           bool firstPull = false) {
                board::AccountCard::Inputs inputs;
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
                add(raw, ana);
            }
            sync::SyncStatus rejected;
            rejected.state = SyncState::idle;
            rejected.error =
                sync::SyncError{QStringLiteral("record_rejected"), QStringLiteral("refused"), {}};
            add(rejected, ana);
            add({},
                sync::AccountProfile{
                    {QStringLiteral("u-1234567890"), {}, QStringLiteral("ilse@example.com")}, {}, false},
                true);
            add({}, std::nullopt);
            rig.time.advance(600ms);  // the syncing card confirms its pass
            pumpEvents();
            const QString name = QStringLiteral("account-card-") + QString::fromLatin1(look.name) +
                                 QLatin1Char('-') + QString::fromLatin1(locale);
            rig.root->grab().save(picturePath(name));
        }
    }
}

TEST(AppScreens, AccountSectionSignedInAndSignedOut) {
    for (const Look& look : kLooks) {
        for (const char* locale : kLocales) {
            for (const bool signedIn : {false, true}) {
                SectionRig rig(QString::fromLatin1(locale), look.mode);
                if (signedIn) {
                    rig.signIn("ana", "ana@example.test");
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
                rig.root->resize(width + 48, section->heightForWidth(width) > 0
                                                 ? section->heightForWidth(width) + 48
                                                 : section->sizeHint().height() + 48);
                section->setGeometry(24, 24, width, rig.root->height() - 48);
                pumpEvents();
                const QString name = QStringLiteral("account-section-") +
                                     (signedIn ? QStringLiteral("in-") : QStringLiteral("out-")) +
                                     QString::fromLatin1(look.name) + QLatin1Char('-') +
                                     QString::fromLatin1(locale);
                expectWholeLabels(section, name);
                rig.root->grab().save(picturePath(name));
            }
        }
    }
}

}  // namespace
}  // namespace pebbla::test
