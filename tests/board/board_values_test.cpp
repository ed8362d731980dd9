/*
 * Checks the small values the board rests on: sections and their stored text, the view options,
 * and tokens that tell whether their owner is still alive. A section holds a tag's id while its
 * stored text holds the tag's uid, so writing needs the loaded tags and parsing gives back only a
 * uid. Preferences kept in memory stand behind the options, which lets a test plant raw texts and
 * look at what the setters wrote.
 */
#include "board/board_values.h"
#include "board/board_options_store.h"
#include "board/life_token.h"

#include <gtest/gtest.h>

#include <memory>

using namespace pebbla::board;

TEST(MuralSections, TextAndStoredForms) {
    // The map is keyed by tag id; "00ff" is the uid that ends up in the stored text.
    std::map<qint64, Tag> tags{{4, Tag{4, QStringLiteral("00ff"), QStringLiteral("Work"), 0}}};
    struct Case {
        MuralSection section;
        const char* text;
        const char* stored;
    };
    const Case cases[] = {
        {MuralSection::mural(), "MuralSection(mural)", "mural"},
        {MuralSection::trash(), "MuralSection(trash)", "trash"},
        {MuralSection::tag(4), "MuralSection(tag 4)", "tag:00ff"},
        {MuralSection::tag(9), "MuralSection(tag 9)", "tag:"},  // not among the loaded tags
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.section.toString(), QString::fromLatin1(c.text));
        EXPECT_EQ(storedSectionText(c.section, tags), QString::fromLatin1(c.stored));
    }
    // A section built without arguments is the whole board.
    EXPECT_EQ(MuralSection(), MuralSection::mural());
    EXPECT_NE(MuralSection::tag(4), MuralSection::tag(5));
}

TEST(MuralSections, StoredTextsThatAreNotTrashOrATagMeanTheWholeBoard) {
    struct Case {
        std::optional<QString> text;
        MuralSectionKind kind;
        QString uid;
    };
    const Case cases[] = {
        {std::nullopt, MuralSectionKind::mural, {}},
        {QStringLiteral("trash"), MuralSectionKind::trash, {}},
        {QStringLiteral("Trash"), MuralSectionKind::mural, {}},
        {QStringLiteral("tag:abc"), MuralSectionKind::tag, QStringLiteral("abc")},
        {QStringLiteral("tag:"), MuralSectionKind::tag, {}},
        {QStringLiteral("tags"), MuralSectionKind::mural, {}},
        {QStringLiteral("mural"), MuralSectionKind::mural, {}},
    };
    for (const Case& c : cases) {
        // Matching is exact: "Trash" and "tags" fall back to the whole board. "tag:" stays a tag
        // with an empty uid, so the text written for an unloaded tag is not read back as the
        // board.
        const StoredSection parsed = parseStoredSection(c.text);
        EXPECT_EQ(parsed.kind, c.kind) << c.text.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(parsed.tagUid, c.uid);
    }
}

TEST(BoardOptions, OnlyExactTextsTurnTheDefaultsOver) {
    pebbla::platform::MemoryPreferenceStore preferences;
    BoardOptionsStore options(preferences);
    EXPECT_FALSE(options.readExpandedView());
    EXPECT_TRUE(options.readTagsVisible());
    // Neither text is an exact "true" or "false", so each option keeps its own default: expanded
    // view off, tags visible.
    preferences.values[BoardOptionsStore::expandedViewKey] = QStringLiteral("TRUE");
    preferences.values[BoardOptionsStore::tagsVisibleKey] = QStringLiteral("no");
    EXPECT_FALSE(options.readExpandedView());
    EXPECT_TRUE(options.readTagsVisible());
    options.setExpandedView(true);
    options.setTagsVisible(false);
    // The setters write the same lower-case words that the readers accept.
    EXPECT_EQ(preferences.values[BoardOptionsStore::expandedViewKey], u"true");
    EXPECT_EQ(preferences.values[BoardOptionsStore::tagsVisibleKey], u"false");
    EXPECT_TRUE(options.readExpandedView());
    EXPECT_FALSE(options.readTagsVisible());
}

TEST(LifeTokens, AWatchOutlivesItsTokenAndReadsGone) {
    LifeToken::Watch watch;
    EXPECT_FALSE(watch);  // never given out
    {
        LifeToken token;
        watch = token.watch();
        EXPECT_TRUE(watch);
        // Ending the token turns existing watches off at once, even though the token itself is
        // still in scope.
        token.end();
        EXPECT_FALSE(watch);
        EXPECT_FALSE(token.watch());  // taken after the end
    }
    // The token is destroyed by now, so a watch must be able to answer without reaching into it.
    EXPECT_FALSE(watch);
    {
        // This token is destroyed without a call to end, which must have the same effect. The
        // watch is reused, so it first has to follow the new token.
        auto other = std::make_unique<LifeToken>();
        watch = other->watch();
    }
    EXPECT_FALSE(watch);
}
