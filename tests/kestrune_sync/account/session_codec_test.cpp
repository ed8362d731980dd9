// The values of the account: the stored session's JSON, the merge with the in-memory session, device
// ids and names, the retry-after header, request URLs and the pieces of the browser sign-in.
#include "kestrune_sync/account/api_client.h"
#include "kestrune_sync/account/device_descriptor.h"
#include "kestrune_sync/account/google_desktop_sign_in.h"
#include "kestrune_sync/account/session_record.h"

#include <gtest/gtest.h>

#include <QUrlQuery>

using namespace pebbla::sync;

namespace {

// Takes a raw microsecond count, so a test can give a time digits below the millisecond or a value
// before zero.
UtcMicros micros(qint64 value) {
    return UtcMicros(std::chrono::microseconds(value));
}

// Field for field the record behind kStored, except for the last three digits of the expiry. The
// two must change together, because the first test compares them as text.
SessionRecord sample() {
    SessionRecord record;
    record.accessToken = QStringLiteral("acc");
    // The final 456 microseconds cannot survive storage: 1780315200123456 / 1000 is 1780315200123
    // with 456 left over, and the stored number has no place for the rest.
    record.accessExpiresAt = micros(1'780'315'200'123'456);
    record.refreshToken = QStringLiteral("ref");
    record.user = AccountUser{QStringLiteral("u1"), QStringLiteral("Ana"), std::nullopt};
    record.provider = QStringLiteral("google");
    record.photoUrl = QStringLiteral("https://p/x.png");
    record.photoResolved = true;
    record.photoHidden = false;
    return record;
}

// Compared byte for byte with toJsonText(), so key order and the absence of spaces count. It is
// also the base that the decoding cases patch. An email that is not known is written as null, not
// left out.
const char* kStored = R"({"access_token":"acc","access_expires_at":1780315200123,"refresh_token":"ref",)"
                      R"("user":{"id":"u1","display_name":"Ana","email":null},"provider":"google",)"
                      R"("photo_url":"https://p/x.png","photo_resolved":true,"photo_hidden":false})";

}  // namespace

TEST(SessionRecordJson, WritesKeysInOrderWithTheExpiryInWholeMillisecondsRoundedDown) {
    EXPECT_EQ(sample().toJsonText().toStdString(), kStored);
    SessionRecord before = sample();
    // One microsecond before zero tells rounding down from cutting off: -1 / 1000 rounds down to
    // -1, while plain integer division would give 0 and move the expiry later.
    before.accessExpiresAt = micros(-1);
    EXPECT_EQ(before.toJson()["access_expires_at"], -1);

    const SessionRecord back = SessionRecord::fromJson(Json::parse(kStored));
    // The stored milliseconds are multiplied back by 1000, so the value ends in 000. The expected
    // record gets the same loss before the two are compared as a whole.
    EXPECT_EQ(back.accessExpiresAt, micros(1'780'315'200'123'000));
    SessionRecord expected = sample();
    expected.accessExpiresAt = micros(1'780'315'200'123'000);
    EXPECT_EQ(back, expected);
}

// The photo fields are lenient: a wrong type reads as no picture or as false, and the session
// survives. The user, the tokens, the expiry and the provider are strict, and a bad value there
// must throw SessionDecodeException.
TEST(SessionRecordJson, ReadsTheLenientFieldsAndRefusesEverythingElse) {
    struct Case {
        const char* name;
        // Replaces whole top-level values. A patch of "user" therefore swaps the entire object,
        // which is how the "email missing" row loses a key that the sample holds as null.
        const char* patch;  // merged over the stored sample
        bool decodes;
        // These three are compared after a successful decode; rows that must throw leave them at
        // their defaults.
        std::optional<QString> photoUrl = std::nullopt;
        bool resolved = false;
        bool hidden = false;
    };
    // The flags count as true for a JSON true alone: the number 1 and the text "true" both read as
    // false. The expiry must be a JSON integer, so 1.0 is refused although its value is whole. Its
    // range ends at 8640000000000000 milliseconds on either side of zero, which is 8.64e18 in
    // microseconds and still fits a signed 64-bit count.
    const Case cases[] = {
        {"empty photo url", R"({"photo_url":""})", true, std::nullopt, true},
        {"photo url a number", R"({"photo_url":5})", true, std::nullopt, true},
        {"resolved the text true", R"({"photo_resolved":"true"})", true, QStringLiteral("https://p/x.png"),
         false},
        {"resolved 1", R"({"photo_resolved":1})", true, QStringLiteral("https://p/x.png"), false},
        {"hidden null", R"({"photo_hidden":null,"photo_resolved":null})", true,
         QStringLiteral("https://p/x.png")},
        {"hidden true", R"({"photo_hidden":true})", true, QStringLiteral("https://p/x.png"), true, true},
        {"user null", R"({"user":null})", false},
        {"user id a number", R"({"user":{"id":1,"display_name":null,"email":null}})", false},
        {"email missing", R"({"user":{"id":"u","display_name":null}})", false},
        {"expiry a real", R"({"access_expires_at":1.0})", false},
        {"expiry a text", R"({"access_expires_at":"1"})", false},
        {"expiry past the range", R"({"access_expires_at":8640000000000001})", false},
        {"expiry at the range", R"({"access_expires_at":-8640000000000000})", true,
         QStringLiteral("https://p/x.png"), true},
        {"provider null", R"({"provider":null})", false},
        {"refresh token missing", R"({"refresh_token":null})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json json = Json::parse(kStored);
        const Json patch = Json::parse(c.patch);
        for (const auto& [key, value] : patch.items()) {
            // JSON cannot say "no such key" in a patch, so null stands for removal here, for this
            // one key. Other nulls are stored as they are, because rows such as "provider null"
            // test the null itself.
            if (value.is_null() && std::string(key) == "refresh_token")
                json.erase(key);
            else
                json[key] = value;
        }
        if (!c.decodes) {
            EXPECT_THROW(SessionRecord::fromJson(json), SessionDecodeException);
            continue;
        }
        const SessionRecord record = SessionRecord::fromJson(json);
        EXPECT_EQ(record.photoUrl, c.photoUrl);
        EXPECT_EQ(record.photoResolved, c.resolved);
        EXPECT_EQ(record.photoHidden, c.hidden);
    }
}

// The merge takes tokens from the incoming record and the photo fields from the current one. Here
// the incoming record has no picture, is not resolved and is not hidden, and all three of those
// values must lose.
TEST(SessionRecordMerge, KeepsThisProcessesPhotoChoicesForTheSameUserOnly) {
    SessionRecord current = sample().withPhotoHidden(true);
    SessionRecord incoming = sample();
    incoming.photoResolved = false;
    incoming.photoUrl.reset();
    incoming.accessToken = QStringLiteral("new");

    const SessionRecord merged = mergeWithCurrent(current, incoming);
    EXPECT_EQ(merged.accessToken, "new");
    EXPECT_TRUE(merged.photoHidden);
    EXPECT_TRUE(merged.photoResolved);
    EXPECT_EQ(merged.photoUrl, QStringLiteral("https://p/x.png"));

    // With another user id nothing may carry over, so the incoming record has to come back
    // unchanged, with the hidden choice of u1 gone. The same holds when there is no current
    // session.
    SessionRecord other = incoming;
    other.user.id = QStringLiteral("u2");
    EXPECT_EQ(mergeWithCurrent(current, other), other);
    EXPECT_EQ(mergeWithCurrent(std::nullopt, incoming), incoming);
    // An empty picture URL becomes no URL, so callers have one form of "no picture" to deal with.
    EXPECT_EQ(sample().withResolvedPhoto(QString()).photoUrl, std::nullopt);
}

// Each refused text breaks one rule: upper case, 31 characters, 33 characters, and a last
// character outside the hex digits.
TEST(DeviceId, IsThirtyTwoLowerCaseHexCharacters) {
    EXPECT_TRUE(isValidDeviceId(u"0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(isValidDeviceId(u"0123456789ABCDEF0123456789ABCDEF"));
    EXPECT_FALSE(isValidDeviceId(u"0123456789abcdef0123456789abcde"));
    EXPECT_FALSE(isValidDeviceId(u"0123456789abcdef0123456789abcdef0"));
    EXPECT_FALSE(isValidDeviceId(u"0123456789abcdef0123456789abcdeg"));
}

// The computer name wins unless it is blank after trimming. The host name then loses one ".local"
// ending in any letter case, and its dashes and underscores turn into spaces; "host.local.LOCAL"
// keeps its first ending. If nothing is left, the name is "Linux".
TEST(DeviceDescriptor, NamesTheDeviceFromTheComputerNameOrTheHostName) {
    struct Case {
        std::optional<QString> computer;
        QString host;
        QString expected;
    };
    // The names are cut at 80 UTF-16 units without splitting a character. After 79 letters, an
    // emoji of two units would end at 81, so it is dropped whole and 79 remain. With 78 letters, a
    // space and the emoji, the cut leaves 79 units ending in a space, which is trimmed to 78.
    const QString name79(79, QLatin1Char('a'));
    const Case cases[] = {
        {std::nullopt, QStringLiteral("office-mini-2.local"), QStringLiteral("office mini 2")},
        {std::nullopt, QStringLiteral("STUDIO_MAC.LOCAL"), QStringLiteral("STUDIO MAC")},
        {std::nullopt, QStringLiteral(" a--_b  .Local "), QStringLiteral("a b")},
        {QStringLiteral("  Ana's \t  desk \n "), QStringLiteral("host"), QStringLiteral("Ana's desk")},
        {QStringLiteral("   "), QStringLiteral("box"), QStringLiteral("box")},
        // only ASCII white space runs collapse inside; the ends lose any white space
        {QStringLiteral("\u00A0Ana\u00A0\u00A0desk\u2003 \u2003pc\u3000"), QString(),
         QStringLiteral("Ana\u00A0\u00A0desk\u2003 \u2003pc")},
        {std::nullopt, QStringLiteral("host.local.LOCAL"), QStringLiteral("host.local")},
        {std::nullopt, QStringLiteral("-edge_"), QStringLiteral("edge")},
        {QString(), QString(), QStringLiteral("Linux")},
        {std::nullopt, QStringLiteral(".local"), QStringLiteral("Linux")},
        {name79 + QStringLiteral("\U0001F600"), QString(), name79},
        {QString(78, QLatin1Char('b')) + QStringLiteral(" \U0001F600"), QString(),
         QString(78, QLatin1Char('b'))},
        // e + combining acute is one character: cut as a whole
        {name79 + QStringLiteral("e\u0301"), QString(), name79},
        {QString(80, QLatin1Char('c')) + QStringLiteral("d"), QString(), QString(80, QLatin1Char('c'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected.toStdString());
        EXPECT_EQ(deviceName(c.computer, c.host), c.expected);
    }
}

// The id is handed to toJson() and is not part of the descriptor. The comparison is on the dumped
// text, so a changed key order fails just as a changed value does.
TEST(DeviceDescriptor, WritesTheDeviceObjectInItsOrder) {
    const DeviceDescriptor device =
        DeviceDescriptor::forThisDevice(QStringLiteral("Desk"), QStringLiteral("h"));
    EXPECT_EQ(device.toJson(QStringLiteral("0123456789abcdef0123456789abcdef")).dump(),
              R"({"id":"0123456789abcdef0123456789abcdef","app_id":"pebbla","platform":"linux",)"
              R"("name":"Desk","app_version":"0.1.0"})");
}

// Only plain digits count, so a sign, a fraction and the date form of the header all give nothing.
// Values above a day are lowered to it instead of refused: 86401 becomes 86400 seconds, and so
// does a number too long for 64 bits.
TEST(ApiClient, ReadsRetryAfterAsWholeSecondsWithinADay) {
    EXPECT_EQ(AccountApiClient::parseRetryAfter("12"), std::chrono::seconds(12));
    EXPECT_EQ(AccountApiClient::parseRetryAfter("0"), std::chrono::seconds(0));
    EXPECT_EQ(AccountApiClient::parseRetryAfter("abc"), std::nullopt);
    EXPECT_EQ(AccountApiClient::parseRetryAfter("-5"), std::nullopt);
    EXPECT_EQ(AccountApiClient::parseRetryAfter("1.5"), std::nullopt);
    EXPECT_EQ(AccountApiClient::parseRetryAfter(""), std::nullopt);
    EXPECT_EQ(AccountApiClient::parseRetryAfter("Wed, 21 Oct 2026 07:28:00 GMT"), std::nullopt);
    EXPECT_EQ(AccountApiClient::parseRetryAfter("999999999999999999999999"), std::chrono::hours(24));
    EXPECT_EQ(AccountApiClient::parseRetryAfter("86401"), std::chrono::hours(24));
}

TEST(ApiClient, BuildsUrlsFromTheBaseAsTextAndMergesTheQuery) {
    // One slash at the end of the base is dropped, and the path is then appended as text. That
    // keeps "/base", which resolving "/v1/me" as a relative URL would throw away.
    AccountApiClient client(ApiClientConfig{.baseUrl = QStringLiteral("https://api.example.test/base/")});
    EXPECT_EQ(client.baseUrl(), "https://api.example.test/base");
    EXPECT_EQ(client.requestUrl(QStringLiteral("/v1/me"), {}).toString(),
              "https://api.example.test/base/v1/me");
    // A query may arrive inside the path and as separate items. The separate item replaces the one
    // of the same name, so since=3 gives way to 7, while x=1 stays and limit is added.
    const QUrl merged = client.requestUrl(
        QStringLiteral("/v1/sync/pebbla/pull?since=3&x=1"),
        {{QStringLiteral("since"), QStringLiteral("7")}, {QStringLiteral("limit"), QStringLiteral("500")}});
    EXPECT_EQ(merged.path(), "/base/v1/sync/pebbla/pull");
    const QUrlQuery query(merged);
    // Asks for all values of the key, because queryItemValue() returns just the first and would
    // hide a leftover since=3.
    EXPECT_EQ(query.allQueryItemValues(QStringLiteral("since")), QStringList{QStringLiteral("7")});
    EXPECT_EQ(query.queryItemValue(QStringLiteral("x")), "1");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("limit")), "500");

    // Two slashes show that a single one is removed: the remaining slash meets the one that starts
    // the path.
    AccountApiClient twoSlashes(ApiClientConfig{.baseUrl = QStringLiteral("https://api.example.test//")});
    EXPECT_EQ(twoSlashes.requestUrl(QStringLiteral("/v1/me"), {}).toString(),
              "https://api.example.test//v1/me");

    // Tokens travel in the clear only to this machine.
    for (const char* base : {"http://api.example.test", "ws://api.example.test", "ftp://127.0.0.1", ""}) {
        SCOPED_TRACE(base);
        // Construction accepts the base; the refusal comes from requestUrl(), before anything is
        // sent.
        AccountApiClient refused(ApiClientConfig{.baseUrl = QString::fromLatin1(base)});
        EXPECT_THROW(refused.requestUrl(QStringLiteral("/v1/me"), {}), SyncNetworkException);
    }
    AccountApiClient loopback(ApiClientConfig{.baseUrl = QStringLiteral("http://127.0.0.1:9")});
    EXPECT_NO_THROW(loopback.requestUrl(QStringLiteral("/v1/me"), {}));
    // The encrypted schemes pass for a remote host, http and ws for the loopback names and
    // addresses, with or without a port.
    for (const char* allowed :
         {"https://api.example.test", "wss://api.example.test/v1/sync/pebbla/ws", "http://127.0.0.1:9",
          "ws://127.0.0.1:9/ws", "http://localhost", "http://[::1]:8"})
        EXPECT_TRUE(isAllowedServerUrl(QUrl(QString::fromLatin1(allowed)))) << allowed;
    for (const char* refused :
         {"http://api.example.test", "ws://api.example.test/ws", "http://127.0.0.1.evil.test",
          "ftp://127.0.0.1", "wss://", "http://192.168.1.2"})
        EXPECT_FALSE(isAllowedServerUrl(QUrl(QString::fromLatin1(refused)))) << refused;
}

TEST(BrowserSignInPieces, ChallengeOfTheRfc7636Vector) {
    EXPECT_EQ(pkceChallenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");  // the RFC's own example
    QRandomGenerator random(42);
    // The size argument counts random bytes, and each character carries 6 bits. 32 bytes are 256
    // bits and need 43 characters without padding; 48 bytes are 384 bits and fill exactly 64.
    EXPECT_EQ(randomUrlToken(32, random).size(), 43);
    EXPECT_EQ(randomUrlToken(48, random).size(), 64);
    EXPECT_FALSE(randomUrlToken(48, random).contains(QLatin1Char('=')));
}

TEST(BrowserSignInPieces, TakesOnlyAnHttpsPictureFromTheIdToken) {
    // Builds the three dotted parts of an ID token around the given payload. The first and last
    // parts are dummy text, as the picture is read from the middle one.
    auto token = [](const QByteArray& payload) {
        return QStringLiteral("h.") +
               QString::fromLatin1(
                   payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) +
               QStringLiteral(".s");
    };
    EXPECT_EQ(idTokenPicture(token(R"({"picture":"https://p/me.png"})")), QStringLiteral("https://p/me.png"));
    EXPECT_EQ(idTokenPicture(token(R"({"picture":"http://p/me.png"})")), std::nullopt);
    EXPECT_EQ(idTokenPicture(token(R"({"picture":7})")), std::nullopt);
    // Valid JSON that is not an object, text that is no JSON, a token of two parts and a middle
    // part that is not base64 all end as "no picture". None of them may throw, since a picture is
    // optional.
    EXPECT_EQ(idTokenPicture(token("[1]")), std::nullopt);
    EXPECT_EQ(idTokenPicture(token("not json")), std::nullopt);
    EXPECT_EQ(idTokenPicture(QStringLiteral("a.b")), std::nullopt);
    EXPECT_EQ(idTokenPicture(QStringLiteral("a.!!!.c")), std::nullopt);
}

TEST(BrowserSignInPieces, EscapesThePageAndCarriesTheLanguage) {
    const LoopbackPageTexts texts{QStringLiteral("pt-BR"), QStringLiteral("Pebbla"), QStringLiteral("done"),
                                  QStringLiteral("x")};
    // The message is a separate argument and holds every character that has to be escaped. The
    // slash and the apostrophe are among them, which QString::toHtmlEscaped() leaves alone.
    const QString page = QString::fromUtf8(loopbackCallbackPage(texts, QStringLiteral("<b>&\"'/ok</b>")));
    EXPECT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<html lang=\"pt-BR\">")));
    // Both spellings of the apostrophe are accepted, because decimal 39 and hexadecimal 27 name
    // the same character.
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;b&gt;&amp;&quot;&#39;&#x2F;ok&lt;&#x2F;b&gt;")) ||
                page.contains(QStringLiteral("&lt;b&gt;&amp;&quot;&#x27;&#x2F;ok&lt;&#x2F;b&gt;")))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("color-scheme")));
    EXPECT_TRUE(page.contains(QStringLiteral("width=device-width, initial-scale=1")));
}
