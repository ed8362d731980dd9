/*
 * Checks the dictation settings model first on its own and then through real Qt widgets, with
 * preferences, vault and recorder held in memory. The second fixture extends the first, so the
 * widget tests work on the same stores, model and gate as the model tests. A test seeds the
 * stores, runs load(), acts through the model or by simulated clicks and keys, and then looks at
 * what the stores, the rows, the gate or the toasts hold. Seeding comes before load() because that
 * is when the model reads the stores. Widgets can be rebuilt when the model changes, so tests look
 * them up again by object name after an action.
 */
#include "dictation/dictation_gate.h"
#include "dictation/dictation_settings_model.h"
#include "dictation/transcription_service.h"
#include "dictation/views/dictation_settings_section.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/gallery/gallery_stage.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/fields/vh_select.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "platform/runtime/boundary.h"
#include "settings/views/settings_dialog.h"
#include "tests/dictation/dictation_fixture.h"
#include "tests/dictation/session_fakes.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pebbla::test {
namespace {

using dictation::AiProvider;
using dictation::DictationProviderDialog;
using dictation::DictationSection;
using dictation::DictationSettingsModel;
using dictation::ProviderSaveResult;

// The memory vault, with a switch that makes writes and removals fail as an unavailable system vault does.
class SwitchableVault final : public platform::SecretVault {
  public:
    // Ignores the broken switch: a saved key can still be read while writes and removals fail. An
    // absent key gives nullopt, not an exception.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        const auto found = values.find(key);
        if (found == values.end()) co_return std::nullopt;
        const QString value = found->second;
        co_return value;
    }
    // The check comes before the map is touched, so a failed write leaves the earlier value as it
    // was.
    QCoro::Task<void> write(QString key, QString value) override {
        if (broken) throw platform::VaultUnavailableException();
        values[key] = value;
        co_return;
    }
    // Removing a key that isn't stored does nothing and still succeeds, since erasing an absent
    // map key is harmless.
    QCoro::Task<void> remove(QString key) override {
        if (broken) throw platform::VaultUnavailableException();
        values.erase(key);
        co_return;
    }
    // Answers with whatever the test set and does not look at broken. A test can therefore load
    // with a working vault and have it fail on a later write, which tells a status taken from a
    // failed write apart from one taken from a probe.
    QCoro::Task<platform::VaultStatus> probe() override {
        const platform::VaultStatus status = probeAnswer;
        co_return status;
    }

    // Public so that tests can seed and inspect keys directly, without going through the
    // coroutines or the broken switch.
    std::map<QString, QString> values;
    bool broken = false;
    platform::VaultStatus probeAnswer;
};

// Member order matters here. Later members hold references or pointers to earlier ones (the store
// to keys, the model to the gate), and members are destroyed in reverse, so the model goes first
// and the vault last.
class DictationSettingsTest : public DictationTest {
  protected:
    SwitchableVault keys;
    settings::SettingsStore vaultStore{preferences, &keys, nullptr};
    // A store object of its own for the resolver, made from vaultStore. The tests save through the
    // model's store and then ask the gate, so both have to end at the same preferences and vault.
    std::shared_ptr<settings::SettingsStore> gateStore =
        std::make_shared<settings::SettingsStore>(vaultStore);
    // The store is handed over as a function that captures this, so the fixture must stay in place
    // as long as the resolver is in use.
    dictation::AiProviderResolver resolver{[this] { return gateStore; }, keys, time, std::nullopt};
    std::shared_ptr<dictation::TranscriptionService> transcription =
        std::make_shared<dictation::TranscriptionService>(resolver);
    std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>();
    // Both callbacks give shared pointers from this fixture, so the gate judges availability with
    // the same recorder that the model checks.
    dictation::DictationGate gate{[this] { return transcription; }, [this] { return recorder; }};
    std::unique_ptr<DictationSettingsModel> model =
        std::make_unique<DictationSettingsModel>(vaultStore, keys, recorder, &gate);

    std::optional<QString> pref(const char* key) const { return pref(QString::fromLatin1(key)); }
    // Checks contains() first because value() on a missing key would return an empty string, and
    // an absent setting would then look the same as one stored empty. Several tests depend on that
    // difference.
    std::optional<QString> pref(const QString& key) const {
        if (!preferences.values.contains(key)) return std::nullopt;
        return preferences.values.value(key);
    }
    // Builds the vault entry name from the provider name, so "openai" looks up
    // "ai_api_key_openai". It reads the map directly and therefore works while the vault is
    // broken.
    std::optional<QString> secret(const QString& provider) const {
        const auto found = keys.values.find(QStringLiteral("ai_api_key_") + provider);
        if (found == keys.values.end()) return std::nullopt;
        return found->second;
    }
    // Inserts straight into the preferences map, past the failWrites switch. Call it before
    // load(), or the model won't have seen the value.
    void stored(const char* key, const char* text) {
        preferences.values.insert(QString::fromLatin1(key), QString::fromLatin1(text));
    }
    // Runs the load to its end and then handles pending events, so that widgets listening to the
    // model have caught up before the test looks at them.
    void load() {
        runTask(model->load());
        pumpEvents();
    }
};

// Keeps the order of the rows, so comparing the result checks the order as well as the members.
QStringList rowNames(const DictationSettingsModel& model) {
    QStringList names;
    for (const auto& row : model.rows()) names << dictation::memberName(row.provider);
    return names;
}

TEST_F(DictationSettingsTest, LoadReadsRowsInStoredOrderThenTheRecorderAndTheVault) {
    // "nope" is no known provider and has to be dropped without disturbing the rest: the rows
    // expected below are mistral, then openai.
    stored("ai_added_providers", "mistral,nope,openai");
    stored("ai_provider_enabled_openai", "false");
    stored("ai_stt_model_mistral", "voxtral-small-latest");
    stored("dictation_enabled", "false");
    stored("dictation_provider", "openai");
    // Mistral alone gets a key. With no stored switch it counts as enabled, so it is ready, while
    // openai has neither a key nor its switch on.
    keys.values[QStringLiteral("ai_api_key_mistral")] = QStringLiteral("m-key");
    recorder->checkAnswer = {dictation::DictationRecorderProblem::missingTools, {QStringLiteral("ffmpeg")}};
    keys.probeAnswer = {platform::VaultProblem::noKeyring};
    int told = 0;
    QObject::connect(model.get(), &DictationSettingsModel::changed, [&told] { ++told; });

    load();

    EXPECT_TRUE(model->loaded());
    EXPECT_FALSE(model->failed());
    EXPECT_FALSE(model->dictationEnabled());
    EXPECT_EQ(rowNames(*model), (QStringList{QStringLiteral("mistral"), QStringLiteral("openai")}));
    const auto& mistral = model->rows()[0];
    EXPECT_TRUE(mistral.enabled);
    EXPECT_TRUE(mistral.ready());
    EXPECT_EQ(mistral.model, QStringLiteral("voxtral-small-latest"));
    const auto& openai = model->rows()[1];
    EXPECT_FALSE(openai.enabled);
    EXPECT_FALSE(openai.hasKey());
    // The row holds nullopt when no model is stored and does not fill in the default, so a user's
    // own choice stays distinguishable from the default.
    EXPECT_EQ(openai.model, std::nullopt);
    // The stored choice is reported even though openai is switched off and has no key. Whether it
    // can be used is decided elsewhere.
    EXPECT_EQ(model->chosenProvider(), AiProvider::openai);
    EXPECT_EQ(model->recorderCheck(), recorder->checkAnswer);
    EXPECT_EQ(model->vaultStatus(), keys.probeAnswer);
    EXPECT_EQ(model->providersNotAdded(), QList<AiProvider>{AiProvider::groq});
    // Pins the number of notifications for one load. Listeners redraw on this signal, so a missing
    // or an extra one shows up here.
    EXPECT_EQ(told, 3);
}

TEST_F(DictationSettingsTest, AFailedLoadIsLoggedAndShownAsFailed) {
    // Set before load(), so that the very first read throws and the model ends as failed without
    // ever having been loaded.
    preferences.failReads = true;
    load();
    EXPECT_TRUE(model->failed());
    EXPECT_FALSE(model->loaded());
    EXPECT_TRUE(loggedLine(QStringLiteral(
        "ditado: as configurações não foram lidas: pebbla::platform::PreferenceStoreException")))
        << logged.join(u'\n').toStdString();
}

// Each save is written, re-read from the stores, and the gate follows.
TEST_F(DictationSettingsTest, SavingAProviderWritesOnlyWhatDiffersFromTheDefaults) {
    // Before: the stored list, model and key (none where null). Typed: key and model. After: what is stored.
    struct Case {
        const char* name;
        const char* addedBefore;
        const char* modelBefore;
        const char* keyBefore;
        const char* key;
        const char* model;
        // Here nullopt demands that the entry is absent. An entry stored as an empty string would
        // fail the comparison.
        std::optional<QString> storedKey, storedModel;
        const char* added;
    };
    const QString groq = QStringLiteral("groq");
    // In the second case the typed " whisper-large-v3-turbo " is trimmed, turns out to equal the
    // default, and so the stored "distil-whisper" is removed. In the third, the typed key of three
    // spaces trims to empty and "gsk_old" stays.
    const Case cases[] = {
        {"new, key and empty model", nullptr, nullptr, nullptr, "  gsk_new  ", "", QStringLiteral("gsk_new"),
         std::nullopt, "groq"},
        {"existing, the default model removes the stored one", "openai,groq", "distil-whisper", "gsk_old", "",
         " whisper-large-v3-turbo ", QStringLiteral("gsk_old"), std::nullopt, "openai,groq"},
        {"existing, an empty key keeps the saved one and a model is kept trimmed", "groq", nullptr, "gsk_old",
         "   ", " distil-whisper ", QStringLiteral("gsk_old"), QStringLiteral("distil-whisper"), "groq"},
    };
    // The second case only makes sense while this is the default model. If the default changes,
    // the test stops here with a clear reason before the cases fail in a confusing way.
    ASSERT_EQ(dictation::defaultModel(AiProvider::groq), QStringLiteral("whisper-large-v3-turbo"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one pair of stores, so both are emptied and a new model is made for
        // each. Otherwise the key or rows of one case would leak into the next.
        preferences.values.clear();
        keys.values.clear();
        if (c.addedBefore) stored("ai_added_providers", c.addedBefore);
        if (c.modelBefore) stored("ai_stt_model_groq", c.modelBefore);
        if (c.keyBefore) keys.values[QStringLiteral("ai_api_key_groq")] = QString::fromLatin1(c.keyBefore);
        model = std::make_unique<DictationSettingsModel>(vaultStore, keys, recorder, &gate);
        load();
        const auto result = runTask(
            model->saveProvider(AiProvider::groq, QString::fromUtf8(c.key), QString::fromUtf8(c.model)));
        EXPECT_EQ(result, ProviderSaveResult::saved);
        EXPECT_EQ(secret(groq), c.storedKey);
        EXPECT_EQ(pref(QStringLiteral("ai_stt_model_groq")), c.storedModel);
        // Only a provider that enters the list is switched on; an existing one keeps its switch.
        EXPECT_EQ(pref("ai_provider_enabled_groq"),
                  c.addedBefore ? std::nullopt : std::optional<QString>(QStringLiteral("true")));
        // A new provider is added to the list, while one already there is neither repeated nor
        // moved: "openai,groq" stays "openai,groq".
        EXPECT_EQ(pref("ai_added_providers"), QString::fromLatin1(c.added));
        // Re-read, not assumed: the row shows what the stores now hold.
        ASSERT_NE(model->rowFor(AiProvider::groq), nullptr);
        EXPECT_EQ(model->rowFor(AiProvider::groq)->apiKey, c.storedKey);
        EXPECT_EQ(model->rowFor(AiProvider::groq)->model, c.storedModel);
        // In each case groq is the one provider with a key, so the gate can be open only if it
        // sees the groq data just saved.
        EXPECT_TRUE(gate.state().available);
    }
}

TEST_F(DictationSettingsTest, AVaultThatFailsTurnsTheKeyLineUnavailableAndStoresNothing) {
    load();
    ASSERT_TRUE(model->vaultStatus()->ok());
    keys.broken = true;
    EXPECT_EQ(runTask(model->saveProvider(AiProvider::openai, QStringLiteral("sk-1"), QString())),
              ProviderSaveResult::vaultFailed);
    // The fake's probe would still answer that all is well, so this status has to come from the
    // failed write itself.
    EXPECT_EQ(model->vaultStatus()->problem, platform::VaultProblem::unavailable);
    // A refused key must also keep the provider out of the list. Otherwise the section would show
    // a provider that was added but can't be used.
    EXPECT_EQ(pref("ai_added_providers"), std::nullopt);
    EXPECT_TRUE(model->rows().isEmpty());

    keys.broken = false;
    ASSERT_EQ(runTask(model->saveProvider(AiProvider::openai, QStringLiteral("sk-1"), QString())),
              ProviderSaveResult::saved);
    // The vault breaks again only after a good save, so there is a key and a list entry whose
    // survival can be checked when the removal fails.
    keys.broken = true;
    EXPECT_EQ(runTask(model->removeProviderData(AiProvider::openai)), ProviderSaveResult::vaultFailed);
    // If the removal fails, the provider stays listed. Dropping it from the list first would leave
    // a key in the vault with no row from which to remove it.
    EXPECT_EQ(pref("ai_added_providers"), QStringLiteral("openai"));
    EXPECT_EQ(secret(QStringLiteral("openai")), QStringLiteral("sk-1"));
    // Never a key in a log line.
    for (const auto& line : logged) EXPECT_FALSE(line.contains(QStringLiteral("sk-1"))) << line.toStdString();
}

TEST_F(DictationSettingsTest, AFailingPreferencesWriteIsLoggedAnsweredFailedAndReRead) {
    load();
    // Fails the writes only after a good load, so reads keep working and the model can go back to
    // what is stored.
    preferences.failWrites = true;
    EXPECT_EQ(runTask(model->saveProvider(AiProvider::openai, QStringLiteral("sk-1"), QString())),
              ProviderSaveResult::failed);
    EXPECT_TRUE(loggedLine(
        QStringLiteral("ditado: o provedor não foi gravado: pebbla::platform::PreferenceStoreException")));
    EXPECT_FALSE(runTask(model->setDictationEnabled(false)));
    EXPECT_TRUE(
        loggedLine(QStringLiteral("ditado: falha ao gravar: pebbla::platform::PreferenceStoreException")));
    // Nothing was written, so the model has to show dictation as still on, not the false that was
    // asked for.
    EXPECT_TRUE(model->dictationEnabled());
    EXPECT_TRUE(model->rows().isEmpty());

    // Without a vault the key is refused rather than written anywhere else.
    DictationSettingsModel noVault(settings::SettingsStore(preferences), keys, recorder, &gate);
    // Preferences can be written again, so the failure below comes from the store having no vault.
    // That store is built from the preferences alone, even though the model is still given keys.
    preferences.failWrites = false;
    EXPECT_EQ(runTask(noVault.saveProvider(AiProvider::openai, QStringLiteral("sk-2"), QString())),
              ProviderSaveResult::failed);
    EXPECT_TRUE(loggedLine(QStringLiteral("ditado: a chave não foi gravada: SecretVaultMissingError")));
    // The key must not fall back to plain preferences when there is no vault to hold it.
    EXPECT_FALSE(preferences.values.contains(QStringLiteral("ai_api_key_openai")));
}

TEST_F(DictationSettingsTest, RemovingTheChosenProviderClearsItsDataAndTheChoice) {
    recorder->checkAnswer = {};
    load();
    ASSERT_EQ(
        runTask(model->saveProvider(AiProvider::mistral, QStringLiteral("m-1"), QStringLiteral("voxtral-x"))),
        ProviderSaveResult::saved);
    ASSERT_EQ(runTask(model->saveProvider(AiProvider::openai, QStringLiteral("sk-1"), QString())),
              ProviderSaveResult::saved);
    ASSERT_TRUE(runTask(model->chooseProvider(AiProvider::mistral)));
    EXPECT_EQ(pref("dictation_provider"), QStringLiteral("mistral"));
    // Openai has a key but is now off. The gate stays open through mistral, which prepares the
    // check after mistral is removed.
    ASSERT_TRUE(runTask(model->setProviderEnabled(AiProvider::openai, false)));
    EXPECT_EQ(pref("ai_provider_enabled_openai"), QStringLiteral("false"));
    EXPECT_TRUE(gate.state().available);

    EXPECT_EQ(runTask(model->removeProviderData(AiProvider::mistral)), ProviderSaveResult::saved);
    EXPECT_EQ(secret(QStringLiteral("mistral")), std::nullopt);
    EXPECT_EQ(pref("ai_stt_model_mistral"), std::nullopt);
    // The choice pointed at the removed provider, so its entry is deleted too. Left in place, it
    // would name a provider that is no longer in the list.
    EXPECT_EQ(pref("dictation_provider"), std::nullopt);
    EXPECT_EQ(pref("ai_added_providers"), QStringLiteral("openai"));
    // Removal clears the key, the model and the choice but leaves the on/off entry behind. Adding
    // the provider again switches it on anyway.
    EXPECT_EQ(pref("ai_provider_enabled_mistral"), QStringLiteral("true"));
    EXPECT_EQ(model->chosenProvider(), std::nullopt);
    EXPECT_EQ(rowNames(*model), QStringList{QStringLiteral("openai")});
    // The one provider left is switched off: the editor no longer offers dictation.
    EXPECT_FALSE(gate.state().available);

    ASSERT_TRUE(runTask(model->chooseProvider(AiProvider::openai)));
    // Choosing nullopt means automatic, and it is stored by deleting the entry, not by writing an
    // empty value.
    ASSERT_TRUE(runTask(model->chooseProvider(std::nullopt)));
    EXPECT_EQ(pref("dictation_provider"), std::nullopt);
}

TEST_F(DictationSettingsTest, NothingIsToldAfterDisposal) {
    int told = 0;
    QObject::connect(model.get(), &DictationSettingsModel::changed, [&told] { ++told; });
    // Disposal comes before the load while the listener stays connected, so a count of zero shows
    // that the model itself keeps silent. The load still finishes and fills in the state.
    model->dispose();
    load();
    EXPECT_EQ(told, 0);
    EXPECT_TRUE(model->loaded());
}

// ---- the section and the provider dialog on screen ----

class DictationSectionTest : public DictationSettingsTest {
  protected:
    std::unique_ptr<QWidget> window;
    // Owned by the window, its Qt parent, so this pointer is no longer valid once the window is
    // reset.
    DictationSection* section = nullptr;
    // Kept between calls so that restyle() changes the mode and locale and leaves the other
    // options as they were.
    gallery::GalleryOptions look;
    std::unique_ptr<varnholt::VhToastQueue> toasts;
    QList<QUrl> opened;

    void SetUp() override {
        DictationSettingsTest::SetUp();
        toasts = std::make_unique<varnholt::VhToastQueue>(time);
        window = std::make_unique<QWidget>();
        // Qt treats the window as shown, with layout, focus and painting at work, but nothing
        // appears on the desktop.
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(720, 960);
        gallery::applyGalleryScope(window.get(), look);
        // Gives the widgets the fixture's time, the same one the toast queue runs on. restyle()
        // repeats this after applying the scope again.
        brisquel::BqScopeProvider::on(window.get()).setTime(&time);
        auto* column = new QVBoxLayout(window.get());
        column->setContentsMargins(32, 24, 32, 24);
        dictation::DictationSectionServices services;
        services.model = model.get();
        services.toasts = toasts.get();
        // Fixed, so the expected Linux texts don't depend on the machine that runs the tests.
        services.system = dictation::DictationSystem::linux;
        // Records the link instead of opening it, so a test can check the address without starting
        // another program.
        services.openLink = [this](QUrl url) -> QCoro::Task<bool> {
            opened << url;
            co_return true;
        };
        section = new DictationSection(services, window.get());
        column->addWidget(section);
        window->show();
        // Focus belongs to the active window, and the tests that type or compare
        // QApplication::focusWidget() need it to be this one.
        QApplication::setActiveWindow(window.get());
        pumpEvents();
    }
    // The window goes before the toast queue because the section holds a plain pointer to that
    // queue. The model belongs to the base fixture and outlives both.
    void TearDown() override {
        toasts->dismissAll();
        window.reset();
        toasts.reset();
        pumpEvents();
        DictationSettingsTest::TearDown();
    }
    void restyle(gallery::GalleryMode mode, const QString& locale) {
        look.mode = mode;
        look.locale = locale;
        gallery::applyGalleryScope(window.get(), look);
        brisquel::BqScopeProvider::on(window.get()).setTime(&time);
        pumpEvents();
    }
    // Finds by object name and skips hidden matches, so a widget that is hidden but not yet
    // deleted isn't mistaken for the current one. Gives null if nothing visible matches, which the
    // tests also use to check for absence.
    template <typename T = QWidget>
    T* byKey(const QString& key) const {
        for (T* found : window->findChildren<T*>(key))
            if (found->isVisibleTo(window.get())) return found;
        return nullptr;
    }
    template <typename T = QWidget>
    T* byKey(const char* key) const {
        return byKey<T>(QString::fromLatin1(key));
    }
    // Doesn't stop at the first match: with several dialogs visible, the last one in child order
    // is returned. Null means that no dialog is open.
    varnholt::VhDialog* dialog() const {
        varnholt::VhDialog* shown = nullptr;
        for (auto* found : window->findChildren<varnholt::VhDialog*>())
            if (found->isVisibleTo(window.get())) shown = found;
        return shown;
    }
    // The assertion leaves only this helper, not the calling test. After a missing widget the test
    // is marked as failed but runs on, so callers assert on their own before they use a pointer.
    void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        pumpEvents();
    }
    // Adds to what the field already holds and doesn't clear it: typing "gsk_typed" and later "2"
    // leaves "gsk_typed2".
    void type(varnholt::VhTextField* field, const QString& text) {
        field->lineEdit()->setFocus();
        QTest::keyClicks(field->lineEdit(), text);
        pumpEvents();
    }
    QStringList toastTexts() const {
        QStringList out;
        for (const auto& toast : toasts->toasts()) out << toast.message;
        return out;
    }
    // Returns an empty list when the drop-down isn't on screen. The labels come in the order in
    // which they are offered.
    QStringList offered() const {
        QStringList out;
        if (auto* select = byKey<varnholt::VhSelect>("dictation-provider"))
            for (const auto& option : select->options()) out << option.label;
        return out;
    }
    // Writes a PNG to "pictures" under the current directory, replacing one of the same name. It
    // checks that the file could be saved and compares nothing, so the pictures are for looking
    // at.
    void savePicture(const QString& name) {
        pumpEvents();
        const QString folder = QDir::current().filePath(QStringLiteral("pictures"));
        QDir().mkpath(folder);
        EXPECT_TRUE(window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
    }
};

TEST_F(DictationSectionTest, ShowsProgressThenTheFailureOrTheSection) {
    EXPECT_TRUE(byKey("dictation-loading"));
    preferences.failReads = true;
    load();
    EXPECT_FALSE(byKey("dictation-loading"));
    ASSERT_TRUE(byKey<QLabel>("dictation-load-failed"));
    EXPECT_EQ(byKey<QLabel>("dictation-load-failed")->text(),
              QStringLiteral("Couldn't read the dictation settings."));
    // The controls stay away after a failed read, so nobody can change settings whose stored
    // values are unknown.
    EXPECT_FALSE(byKey("dictation-enabled"));
}

TEST_F(DictationSectionTest, TheDropDownOffersOnlyReadyProvidersWhileDictationIsOn) {
    stored("ai_added_providers", "groq,openai,mistral");
    stored("ai_provider_enabled_openai", "false");
    stored("dictation_provider", "openai");
    keys.values[QStringLiteral("ai_api_key_openai")] = QStringLiteral("sk-1");
    keys.values[QStringLiteral("ai_api_key_mistral")] = QStringLiteral("m-1");
    recorder->checkAnswer = {dictation::DictationRecorderProblem::missingTools,
                             {QStringLiteral("parecord"), QStringLiteral("ffmpeg")}};
    load();

    // Of the three added providers, groq has no key and openai is off, which leaves mistral next
    // to Automatic.
    EXPECT_EQ(offered(), (QStringList{QStringLiteral("Automatic"), QStringLiteral("Mistral")}));
    auto* select = byKey<varnholt::VhSelect>("dictation-provider");
    // The stored choice is off, so Automatic shows with its explanation.
    EXPECT_EQ(select->shownLabel(), QStringLiteral("Automatic"));
    // The drop-down depends on dictation being on and stays usable even though recording tools are
    // missing.
    EXPECT_TRUE(select->isEnabledSelect());
    EXPECT_EQ(byKey<QLabel>("dictation-recorder-status-text")->text(),
              QStringLiteral(
                  "To dictate on Linux, install PulseAudio (or PipeWire with pipewire-pulse) and ffmpeg. "
                  "Missing: parecord, ffmpeg"));
    EXPECT_EQ(byKey<QLabel>("dictation-vault-status-text")->text(),
              QStringLiteral("The key is kept in the system keyring."));
    EXPECT_EQ(byKey<QLabel>("dictation-detail-groq")->text(),
              QStringLiteral("Model: whisper-large-v3-turbo · No key"));
    EXPECT_EQ(byKey<QLabel>("dictation-detail-mistral")->text(),
              QStringLiteral("Model: ") + dictation::defaultModel(AiProvider::mistral) +
                  QStringLiteral(" · Key saved"));
    // All three are added: nothing is left to add.
    EXPECT_FALSE(byKey("dictation-add-provider"));
    EXPECT_FALSE(byKey("dictation-providers-empty"));

    click(byKey("dictation-switch-openai"));
    EXPECT_EQ(pref("ai_provider_enabled_openai"), QStringLiteral("true"));
    EXPECT_EQ(offered(), (QStringList{QStringLiteral("Automatic"), QStringLiteral("OpenAI"),
                                      QStringLiteral("Mistral")}));
    // The stored choice was kept while openai was off, so switching it on is enough to bring the
    // choice back without picking it again.
    EXPECT_EQ(byKey<varnholt::VhSelect>("dictation-provider")->shownLabel(), QStringLiteral("OpenAI"));

    // From the keyboard: the rebuilt switch keeps the focus.
    byKey("dictation-enabled")->setFocus();
    QTest::keyClick(byKey("dictation-enabled"), Qt::Key_Space);
    pumpEvents();
    EXPECT_EQ(pref("dictation_enabled"), QStringLiteral("false"));
    EXPECT_EQ(QApplication::focusWidget(), byKey("dictation-enabled"));
    EXPECT_FALSE(byKey<varnholt::VhSelect>("dictation-provider")->isEnabledSelect());
    EXPECT_FALSE(gate.state().available);
}

TEST_F(DictationSectionTest, AFailedSwitchShowsTheErrorToast) {
    load();
    preferences.failWrites = true;
    click(byKey("dictation-enabled"));
    EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("Couldn't save the settings. Try again.")});
    EXPECT_EQ(toasts->toasts().front().kind, varnholt::VhToastKind::error);
    // The click flips the switch on screen, but the write failed, so it has to return to the
    // stored state, which is on.
    EXPECT_TRUE(byKey<varnholt::VhSwitch>("dictation-enabled")->value());
}

TEST_F(DictationSectionTest, AddingAProviderChoosesItThenConnectsItWithAKey) {
    load();
    EXPECT_TRUE(byKey("dictation-providers-empty"));
    click(byKey("dictation-add-provider"));
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->title(), QStringLiteral("Add provider"));
    for (const char* key : {"dictation-add-openai", "dictation-add-groq", "dictation-add-mistral"})
        EXPECT_TRUE(byKey(key)) << key;
    // Picking a provider leads from the chooser to that provider's own dialog. Nothing is stored
    // until its key is accepted.
    click(byKey("dictation-add-groq"));

    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->title(), QStringLiteral("Groq"));
    auto* key = byKey<varnholt::VhTextField>("dictation-key-field");
    auto* save = byKey<varnholt::VhButton>("dictation-save");
    ASSERT_TRUE(key && save);
    EXPECT_EQ(save->label(), QStringLiteral("Connect"));
    EXPECT_EQ(key->lineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(key->lineEdit()->placeholderText(), QStringLiteral("gsk_…"));
    // A new provider cannot be connected without a key.
    EXPECT_FALSE(save->isInteractionEnabled());

    type(key, QStringLiteral("gsk_typed"));
    save = byKey<varnholt::VhButton>("dictation-save");
    EXPECT_TRUE(save->isInteractionEnabled());
    keys.broken = true;
    click(save);
    ASSERT_TRUE(dialog());
    // Uses the field pointer from before the click: the failed save must keep the same field, with
    // its text, and show the error in it.
    EXPECT_EQ(key->errorText(),
              QStringLiteral("The system vault isn't available on this computer, so the key can't be kept."));
    EXPECT_EQ(byKey<QLabel>("dictation-vault-status-text")->text(),
              QStringLiteral("The system vault isn't available on this computer, so the key can't be kept."));
    // Typing again clears the error.
    type(key, QStringLiteral("2"));
    EXPECT_EQ(key->errorText(), std::nullopt);

    keys.broken = false;
    // Return in the key field has to save just as the button does.
    QTest::keyClick(key->lineEdit(), Qt::Key_Return);
    pumpEvents();
    EXPECT_FALSE(dialog());
    // Both rounds of typing are in the saved key, which shows that the failed attempt didn't clear
    // the field.
    EXPECT_EQ(secret(QStringLiteral("groq")), QStringLiteral("gsk_typed2"));
    // Exactly one toast: the earlier vault failure was shown in the field and added none of its
    // own.
    EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("Provider saved.")});
    EXPECT_TRUE(byKey("dictation-row-groq"));
    EXPECT_EQ(offered(), (QStringList{QStringLiteral("Automatic"), QStringLiteral("Groq")}));
}

TEST_F(DictationSectionTest, EditingKeepsTheSavedKeyAndRemovingAsksFirst) {
    stored("ai_added_providers", "openai");
    stored("dictation_provider", "openai");
    keys.values[QStringLiteral("ai_api_key_openai")] = QStringLiteral("sk-saved");
    load();

    click(byKey("dictation-edit-openai"));
    auto* key = byKey<varnholt::VhTextField>("dictation-key-field");
    ASSERT_TRUE(key);
    // The saved key isn't put back into the field. The placeholder says that it exists, and a
    // blank field means that it is kept.
    EXPECT_TRUE(key->controller().text().isEmpty());
    EXPECT_EQ(key->lineEdit()->placeholderText(), QStringLiteral("Key saved: leave blank to keep it"));
    auto* save = byKey<varnholt::VhButton>("dictation-save");
    EXPECT_EQ(save->label(), QStringLiteral("Save"));
    // Unlike for a new provider, saving is allowed with an empty key field because a key is
    // already stored.
    EXPECT_TRUE(save->isInteractionEnabled());
    auto* modelField = byKey<varnholt::VhTextField>("dictation-model-field");
    EXPECT_TRUE(modelField->controller().text().isEmpty());
    EXPECT_EQ(modelField->lineEdit()->placeholderText(), dictation::defaultModel(AiProvider::openai));
    type(modelField, QStringLiteral("gpt-4o-transcribe"));
    click(byKey("dictation-save"));
    EXPECT_FALSE(dialog());
    EXPECT_EQ(secret(QStringLiteral("openai")), QStringLiteral("sk-saved"));
    EXPECT_EQ(pref("ai_stt_model_openai"), QStringLiteral("gpt-4o-transcribe"));

    click(byKey("dictation-remove-openai"));
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->title(), QStringLiteral("Remove OpenAI?"));
    // The last action button confirms the removal, as the checks below show. A change in button
    // order would break this click.
    click(dialog()->actionButtons().back());
    // Looks at the last toast because the one from the save above may still be in the queue.
    EXPECT_EQ(toastTexts().back(), QStringLiteral("Provider removed."));
    EXPECT_EQ(secret(QStringLiteral("openai")), std::nullopt);
    EXPECT_EQ(pref("dictation_provider"), std::nullopt);
    EXPECT_TRUE(byKey("dictation-providers-empty"));
    EXPECT_EQ(byKey<varnholt::VhSelect>("dictation-provider")->shownLabel(), QStringLiteral("Automatic"));
}

// One look for the picture tests. The name serves as the end of the file name and as the trace
// shown when a check fails.
struct Shot {
    gallery::GalleryMode mode;
    const char* locale;
    const char* name;
};

// The dialog makes the model on first need, keeps it across section changes and lets it go on closing.
TEST_F(DictationSectionTest, TheSettingsDialogLoadsOneModelPerDialog) {
    // Hides the fixture's own section, which has a model of its own, so that it doesn't show up in
    // pictures of the dialog.
    section->hide();
    stored("ai_added_providers", "openai");
    keys.values[QStringLiteral("ai_api_key_openai")] = QStringLiteral("sk-1");
    int made = 0;
    // A QPointer turns null when its object is deleted, which is how the end of the loop can tell
    // that the model is gone.
    QPointer<DictationSettingsModel> last;
    settings::SettingsDialogServices services;
    services.store = vaultStore;
    services.hasExtraPage = [](settings::SettingsSectionId id) {
        return id == settings::SettingsSectionId::dictation;
    };
    // Captures the test's locals by reference, so each dialog has to be closed before they go out
    // of scope. The loop does this through route.close().
    services.extraPage = [&](settings::SettingsSectionId, QWidget* place) {
        dictation::DictationSectionServices pageServices;
        pageServices.toasts = toasts.get();
        pageServices.system = dictation::DictationSystem::linux;
        return dictation::buildDictationSection(
            place,
            [&](QObject* owner) {
                ++made;
                last = new DictationSettingsModel(vaultStore, keys, recorder, &gate, owner);
                return last.data();
            },
            pageServices, place);
    };
    window->resize(1000, 700);
    // Each look opens its own dialog: a dialog takes the window's look when it opens.
    for (const auto& shot : {Shot{gallery::GalleryMode::light, "en", "en-light"},
                             Shot{gallery::GalleryMode::dark, "ja", "ja-dark"},
                             Shot{gallery::GalleryMode::highContrast, "de", "de-hc"}}) {
        SCOPED_TRACE(shot.name);
        restyle(shot.mode, QString::fromLatin1(shot.locale));
        made = 0;
        auto route =
            settings::openSettingsDialog(window.get(), services, settings::SettingsSectionId::dictation);
        ASSERT_TRUE(route);
        pumpEvents();
        auto* dialog = window->findChild<settings::SettingsDialog*>();
        ASSERT_NE(dialog, nullptr);
        // No load() is called for this model, so the row can appear only if the built page starts
        // the loading itself.
        EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("dictation-row-openai")), nullptr);
        savePicture(QStringLiteral("dictation-in-settings-") + QString::fromLatin1(shot.name));

        // Leaves the section and comes back. The count must still be 1 afterwards: the page is
        // shown again with the model made the first time.
        runTask(dialog->choose(settings::SettingsSectionId::privacy));
        runTask(dialog->choose(settings::SettingsSectionId::dictation));
        pumpEvents();
        EXPECT_EQ(made, 1);
        EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("dictation-row-openai")), nullptr);

        route.close(QVariant());
        pumpEvents();
        // Deferred deletions can stay queued when events are handled outside a running event loop.
        // Sending them explicitly makes the null check below reliable.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(last.isNull());
    }
}

// ---- pictures ----

constexpr Shot kShots[] = {{gallery::GalleryMode::light, "en", "en-light"},
                           {gallery::GalleryMode::dark, "en", "en-dark"},
                           {gallery::GalleryMode::highContrast, "en", "en-hc"},
                           {gallery::GalleryMode::light, "de", "de-light"},
                           {gallery::GalleryMode::dark, "ja", "ja-dark"}};

TEST_F(DictationSectionTest, Pictures) {
    // Mistral is left out so that there is a provider to add. Its save fails in each round of the
    // loop, so it is still available to add in the next one.
    stored("ai_added_providers", "openai,groq");
    stored("ai_provider_enabled_groq", "false");
    keys.values[QStringLiteral("ai_api_key_openai")] = QStringLiteral("sk-1");
    recorder->checkAnswer = {dictation::DictationRecorderProblem::permissionDenied, {}};
    load();
    EXPECT_EQ(byKey<QLabel>("dictation-recorder-status-text")->text(),
              QStringLiteral("Pebbla doesn't have permission to use the microphone."));
    click(byKey("dictation-open-mic-settings"));
    EXPECT_EQ(opened, QList<QUrl>{dictation::microphonePrivacySettingsUrl(false)});
    EXPECT_EQ(opened.front().toString(),
              QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"));
    for (const auto& shot : kShots) {
        const QString suffix = QString::fromLatin1(shot.name);
        restyle(shot.mode, QString::fromLatin1(shot.locale));
        savePicture(QStringLiteral("dictation-section-") + suffix);
        click(byKey("dictation-add-provider"));
        savePicture(QStringLiteral("dictation-add-provider-") + suffix);
        click(byKey("dictation-add-mistral"));
        // Breaks the vault so that the save fails and the dialog stays open with its error, which
        // is the state the picture should show.
        keys.broken = true;
        type(byKey<varnholt::VhTextField>("dictation-key-field"), QStringLiteral("secret"));
        click(byKey("dictation-save"));
        savePicture(QStringLiteral("dictation-provider-dialog-") + suffix);
        keys.broken = false;
        click(byKey("dictation-dialog-cancel"));
        // A dialog left open would be picked up by the next lookups and would spoil the pictures
        // that follow, so the test stops here.
        ASSERT_FALSE(dialog());
        click(byKey("dictation-edit-openai"));
        savePicture(QStringLiteral("dictation-edit-provider-") + suffix);
        click(byKey("dictation-dialog-cancel"));
        ASSERT_FALSE(dialog());
        // The failed save turned the vault line to unavailable. Reading everything again lets the
        // next look start from the stored state.
        runTask(model->reload());
    }
}

}  // namespace
}  // namespace pebbla::test
