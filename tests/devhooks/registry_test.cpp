/*
 * Checks the two halves of the extension interface without a socket or a running program: how the
 * registry builds, orders and refuses names, and how the parameter readers turn texts into values.
 * Handlers are needed only to fill a registration, so none of them is run here. The readers take a
 * plain map of texts and fall back to a default instead of failing.
 */
#include "devhooks/dev_extensions.h"

#include <gtest/gtest.h>

namespace pebbla::devhooks {
namespace {

DevHandler nothing() {
    return [](DevParams) -> QCoro::Task<DevReply> { co_return DevReply::json(DevJson::object()); };
}

TEST(DevExtensionRegistryTest, TakesEachExtNameOnceInOrder) {
    DevExtensionRegistry registry;
    registry.registerDev(QStringLiteral("capture"), nothing());
    registry.registerDev(QStringLiteral("window"), nothing());
    // The second "capture" throws instead of replacing the first handler.
    EXPECT_THROW(registry.registerDev(QStringLiteral("capture"), nothing()), DevRegistrationError);
    // registerExtension adds no prefix of its own, so a name lacking "ext." is refused.
    EXPECT_THROW(registry.registerExtension(QStringLiteral("pebbla.dev.x"), nothing()), DevRegistrationError);
    const std::vector<QString> expected{QStringLiteral("ext.pebbla.dev.capture"),
                                        QStringLiteral("ext.pebbla.dev.window")};
    // Exact equality also proves that the two refused registrations left nothing behind.
    EXPECT_EQ(registry.names(), expected);
}

TEST(DevParamsTest, ReadsTextsNumbersFlagsAndLists) {
    const DevParams params{
        {QStringLiteral("n"), QStringLiteral("42")},      {QStringLiteral("bad"), QStringLiteral("4x")},
        {QStringLiteral("r"), QStringLiteral("2.5")},     {QStringLiteral("yes"), QStringLiteral("true")},
        {QStringLiteral("True"), QStringLiteral("True")}, {QStringLiteral("l"), QStringLiteral("a,,b")}};
    EXPECT_EQ(textParam(params, QStringLiteral("missing")), QString());
    EXPECT_EQ(textParam(params, QStringLiteral("missing"), QStringLiteral("captura")),
              QStringLiteral("captura"));
    EXPECT_EQ(intParam(params, QStringLiteral("n"), 8), 42);
    // "4x" gives the fallback 8, not the leading 4: a text must be a number as a whole.
    EXPECT_EQ(intParam(params, QStringLiteral("bad"), 8), 8);
    EXPECT_EQ(intParam(params, QStringLiteral("missing"), 400), 400);
    EXPECT_DOUBLE_EQ(realParam(params, QStringLiteral("r")), 2.5);
    EXPECT_DOUBLE_EQ(realParam(params, QStringLiteral("bad")), 0.0);
    EXPECT_TRUE(flagParam(params, QStringLiteral("yes")));
    // The match is case-sensitive: only the exact text "true" counts.
    EXPECT_FALSE(flagParam(params, QStringLiteral("True")));
    EXPECT_FALSE(flagParam(params, QStringLiteral("missing")));
    EXPECT_EQ(listParam(params, QStringLiteral("l")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
}

}  // namespace
}  // namespace pebbla::devhooks
