#pragma once

#include "platform/preferences/preference_store.h"

#include <QString>

#include <memory>

class QSettings;

namespace pebbla::platform {

// The platform preferences of this system: an INI file in the XDG config folder, through QSettings.
// Keys are case-sensitive and every value is stored as text. Each write reaches the disk before it
// returns, so a failure is reported to the writer instead of being lost at exit. A file that holds what a
// rewrite would drop (lines that do not parse, comments, another section) is first kept as
// "preferences.ini.bak" (0600).
class IniPreferenceStore final : public PreferenceStore {
  public:
    explicit IniPreferenceStore(QString filePath = defaultFilePath());
    ~IniPreferenceStore() override;

    std::optional<QString> read(const QString& key) override;
    void write(const QString& key, const QString& text) override;
    void remove(const QString& key) override;

    const QString& filePath() const { return filePath_; }

    // "$XDG_CONFIG_HOME/Pebbla/preferences.ini"; empty when the system names no config folder.
    static QString defaultFilePath();

  private:
    void open();
    void commit(const char* operation);
    void keepUncleanFileOnce();

    QString filePath_;
    bool checkedBeforeRewrite_ = false;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace pebbla::platform
