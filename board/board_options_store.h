#pragma once

#include "platform/preferences/preference_store.h"

#include <QString>

#include <optional>

namespace pebbla::board {

// The board's two view options and its last section in the preferences. Reads and writes go straight to
// the store and throw what it throws; the board controller decides the fallbacks.
class BoardOptionsStore {
  public:
    static inline const QString expandedViewKey = QStringLiteral("home_expanded_view");
    static inline const QString tagsVisibleKey = QStringLiteral("home_tags_visible");
    static inline const QString sectionKey = QStringLiteral("desktop_section");

    explicit BoardOptionsStore(platform::PreferenceStore& preferences) : preferences_(preferences) {}

    // Only "true" turns the expanded view on.
    bool readExpandedView();
    // Shown unless stored as "false".
    bool readTagsVisible();
    std::optional<QString> readSection();

    void setExpandedView(bool value);
    void setTagsVisible(bool value);
    void writeSection(const QString& text);

  private:
    platform::PreferenceStore& preferences_;
};

}  // namespace pebbla::board
