#include "data/text_normalizer.h"
#include "data/note_values.h"

#include <gtest/gtest.h>

using namespace pebbla::data;

namespace {

struct Case {
    const char16_t* input;
    const char16_t* expected;
};

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

}  // namespace

TEST(TextNormalizer, FoldFollowsTheTable) {
    const Case cases[] = {
        {u"Ærø Ï", u"aero i"},
        {u"Straße", u"strasse"},
        {u"ŒUVRE", u"oeuvre"},
        {u"e\u0301", u"e"},                    // combining acute dropped
        {u"A\u0300\u036F\u0370", u"a\u0371"},  // the whole U+0300..U+036F block, not beyond it
        {u"àáâãäåāăą", u"aaaaaaaaa"},
        {u"ıŉŀłđħøŧ", u"inlldhot"},              // dotless i, 'n, l with middle dot, the stroked letters
        {u"ĞÜŞÇÖ", u"gusco"},                    // upper case is lowered first, then folded
        {u"ŋ ș", u"ŋ ș"},                        // letters outside the table pass unchanged
        {u"Émoji 😀 ok", u"emoji 😀 ok"},          // astral code points pass unchanged
        {u"  Two\tSpaces ", u"  two\tspaces "},  // fold alone keeps whitespace
        {u"ΟΔΟΣ", u"\u03BF\u03B4\u03BF\u03C2"},  // Unicode's default lower-casing, final sigma included
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextNormalizer::fold(s(c.input)), s(c.expected)) << s(c.input).toStdString();
}

TEST(TextNormalizer, SearchTextCollapsesAndTrims) {
    EXPECT_EQ(TextNormalizer::searchText(s(u"  Café \n\t au  lait ")), s(u"cafe au lait"));
    EXPECT_EQ(TextNormalizer::searchText(s(u"\u00A0a\u2003\u3000b\uFEFF")), s(u"a b"));
    EXPECT_EQ(TextNormalizer::noteSearchText(QString(), s(u"Olá")), s(u"ola"));
    EXPECT_EQ(TextNormalizer::noteSearchText(s(u"Título"), s(u"Corpo")), s(u"titulo corpo"));
}

TEST(TextNormalizer, TagNamesAndKeys) {
    const QString name = s(u" Não  lidos ");
    EXPECT_EQ(TextNormalizer::collapseWhitespace(name), s(u"Não lidos"));
    EXPECT_EQ(TextNormalizer::tagKey(name), s(u"nao lidos"));
    EXPECT_EQ(TextNormalizer::collapseWhitespace(s(u" \t\n ")), QString());
    EXPECT_EQ(TextNormalizer::tagKey(s(u"Ação")), TextNormalizer::tagKey(s(u"acao")));
}

TEST(TextNormalizer, SearchTermsAreDistinctInOrder) {
    EXPECT_TRUE(TextNormalizer::searchTerms(s(u" \t \n")).isEmpty());
    EXPECT_TRUE(TextNormalizer::searchTerms(QString()).isEmpty());
    EXPECT_EQ(TextNormalizer::searchTerms(s(u"Chá cha CHA verde")), (QStringList{s(u"cha"), s(u"verde")}));
    EXPECT_EQ(TextNormalizer::searchTerms(s(u"b  a b\tc")), (QStringList{s(u"b"), s(u"a"), s(u"c")}));
    EXPECT_EQ(TextNormalizer::searchTerms(s(u"50%_off")), (QStringList{s(u"50%_off")}));
}

TEST(TextNormalizer, NameOrderIsFoldedThenLowerThenExact) {
    struct Order {
        const char16_t* before;
        const char16_t* after;
    };
    const Order orders[] = {
        {u"éclair", u"Eclairs"},  // folded eclair < eclairs
        {u"Apple", u"apple"},     // same folded and lowered: exact text, upper case first
        {u"apple", u"Banana"},    // folding ignores case
        {u"Éa", u"éa"},           // lowered equal: exact text decides (É < é)
        {u"ea", u"éb"},
    };
    for (const auto& o : orders) {
        EXPECT_LT(TextNormalizer::compareNames(s(o.before), s(o.after)), 0) << s(o.before).toStdString();
        EXPECT_GT(TextNormalizer::compareNames(s(o.after), s(o.before)), 0) << s(o.after).toStdString();
    }
    EXPECT_EQ(TextNormalizer::compareNames(s(u"Same"), s(u"Same")), 0);
    // "é" + combining mark and precomposed "é" fold alike, lower alike, then the raw texts decide.
    EXPECT_NE(TextNormalizer::compareNames(s(u"e\u0301"), s(u"é")), 0);
}

// A list of tags sorts into the order of compareNames, and tags of one name keep the order they came in.
TEST(TextNormalizer, TagsSortInNameOrderKeepingEqualNamesInPlace) {
    const char16_t* names[] = {u"Banana", u"éclair", u"apple", u"Eclairs", u"Apple", u"éa", u"Éa", u"apple"};
    std::vector<Tag> tags;
    qint64 id = 0;
    for (const char16_t* name : names) tags.push_back(Tag{++id, QString(), s(name), 0});
    sortByTagName(tags);
    const std::vector<qint64> order = [&] {
        std::vector<qint64> ids;
        for (const Tag& tag : tags) ids.push_back(tag.id);
        return ids;
    }();
    // Apple (5), apple (3), apple (8), Banana (1), Éa (7), éa (6), éclair (2), Eclairs (4).
    EXPECT_EQ(order, (std::vector<qint64>{5, 3, 8, 1, 7, 6, 2, 4}));
    for (std::size_t i = 1; i < tags.size(); ++i)
        EXPECT_LE(TextNormalizer::compareNames(tags[i - 1].name, tags[i].name), 0);
}
