/*
 * Checks how the desktop window's bounds and panel layout survive being stored as text: JSON
 * becomes bounds and goes back, layout values are copied and compared, and a preferences loader
 * builds a layout from separate keys. The loader gets its texts from an injected lookup, here an
 * in-memory map or a coroutine that fails for one key. runTask drives the loading coroutine to its
 * end, so the result and error reports can be checked straight after the call. The test that
 * captures log lines resets the shared sink before it reads them.
 */
#include "kits/varnholt/window/vh_window_records.h"
#include "platform/runtime/log.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <unordered_set>

using namespace pebbla::varnholt;
using pebbla::test::runTask;

namespace {

// The JSON holds an origin and a size, while the struct holds edges: x -5 with width 1280 gives a
// right edge of 1275. A coordinate that is missing, quoted, boolean or too large for a double
// (1e999) rejects the whole value, as does a width of 0 or a height of -1. The maximized flag is
// more lenient: a string or the number 1 reads as false and the bounds are kept.
TEST(VhWindowBoundsTest, FromJsonAcceptsOnlyCompletePositiveNumbers) {
    struct Row {
        const char* json;
        std::optional<VhWindowBounds> expected;
    } rows[] = {
        {R"({"x":10.0,"y":20.0,"width":800.0,"height":600.0,"maximized":true})",
         VhWindowBounds{{10, 20, 810, 620}, true}},
        {R"({"x":-5,"y":0,"width":1280,"height":820})", VhWindowBounds{{-5, 0, 1275, 820}, false}},
        {R"({"x":1,"y":2,"width":3,"height":4,"maximized":"true"})", VhWindowBounds{{1, 2, 4, 6}, false}},
        {R"({"x":1,"y":2,"width":3,"height":4,"maximized":1})", VhWindowBounds{{1, 2, 4, 6}, false}},
        {R"({"x":0,"y":0,"width":0,"height":600})", std::nullopt},
        {R"({"x":0,"y":0,"width":800,"height":-1})", std::nullopt},
        {R"({"x":0,"width":800,"height":600})", std::nullopt},
        {R"({"x":"10","y":0,"width":800,"height":600})", std::nullopt},
        {R"({"x":true,"y":0,"width":800,"height":600})", std::nullopt},
        {R"({"x":0,"y":0,"width":1e999,"height":600})", std::nullopt},
        {R"([10,20,800,600])", std::nullopt},
        {R"("bounds")", std::nullopt},
        {R"(null)", std::nullopt},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(VhWindowBounds::fromStoredText(QString::fromUtf8(row.json)), row.expected) << row.json;
    }
    // Text that does not parse gives no bounds instead of an exception, so a damaged entry can be
    // handled like an absent one.
    EXPECT_EQ(VhWindowBounds::fromStoredText(QStringLiteral("{")), std::nullopt);
    EXPECT_EQ(VhWindowBounds::fromStoredText(QString()), std::nullopt);
}

// Writing turns edges back into a size, 1380 - 100 = 1280 and 870 - 50 = 820. The comparison is
// with the exact text, so key order and the ".0" on whole numbers are part of the format.
TEST(VhWindowBoundsTest, StoredFormRoundTripsWithFloatingPointNumbers) {
    const VhWindowBounds bounds{{100, 50, 1380, 870}, true};
    EXPECT_EQ(bounds.toStoredText(),
              R"({"x":100.0,"y":50.0,"width":1280.0,"height":820.0,"maximized":true})");
    EXPECT_EQ(VhWindowBounds::fromStoredText(bounds.toStoredText()), bounds);
    // These fractions are exact in binary, so subtracting and adding again gives the same edges:
    // 900.75 - 0.5 = 900.25, and 900.25 + 0.5 = 900.75. That is why plain equality works here.
    const VhWindowBounds fractional{{0.5, -20.25, 900.75, 600}, false};
    EXPECT_EQ(VhWindowBounds::fromStoredText(fractional.toStoredText()), fractional);
    EXPECT_EQ(bounds.toString(),
              "VhWindowBounds(Rect.fromLTRB(100.0, 50.0, 1380.0, 870.0), maximized: true)");
}

TEST(VhWindowLayoutTest, CopyEqualityHashAndText) {
    const VhWindowLayout defaults;
    EXPECT_EQ(defaults.toString(), "VhWindowLayout(null, sidebar: 260.0/true, inspector: 480.0/true)");
    const VhWindowBounds bounds{{0, 0, 900, 600}, false};
    const VhWindowLayout withBounds = defaults.copyWith(bounds);
    EXPECT_EQ(withBounds.bounds, bounds);
    // A copy that gives no bounds keeps them.
    const VhWindowLayout narrower = withBounds.copyWith(std::nullopt, 312.5, false);
    EXPECT_EQ(narrower.bounds, bounds);
    EXPECT_EQ(narrower.sidebarWidth, 312.5);
    EXPECT_FALSE(narrower.sidebarVisible);
    EXPECT_EQ(narrower.toString(),
              "VhWindowLayout(VhWindowBounds(Rect.fromLTRB(0.0, 0.0, 900.0, 600.0), maximized: false), "
              "sidebar: 312.5/false, inspector: 480.0/true)");
    EXPECT_NE(narrower, withBounds);
    EXPECT_EQ(narrower, withBounds.copyWith(std::nullopt, 312.5, false));
    // Four values go in, but defaults and its argument-free copy are equal and must also hash
    // alike, which leaves three.
    const std::unordered_set<VhWindowLayout> set{defaults, withBounds, narrower, defaults.copyWith()};
    EXPECT_EQ(set.size(), 3u);
    EXPECT_EQ(decimalText(260), "260.0");
    EXPECT_EQ(decimalText(0.1), "0.1");
}

// Both parameters are taken by value so that they live in the coroutine frame and the iterator
// stays valid. A missing key gives nullopt, which differs from a key that holds empty text.
QCoro::Task<std::optional<QString>> lookup(std::map<QString, QString> values, QString key) {
    const auto it = values.find(key);
    if (it == values.end()) co_return std::nullopt;
    co_return it->second;
}

// The lookup captures its own copy of the map, and runTask finishes before prefs goes out of
// scope, so the coroutine does not outlive the object it works on.
VhWindowLayout loadFrom(std::map<QString, QString> values, int* reports = nullptr) {
    WindowLayoutPrefs prefs([values](QString key) { return lookup(values, key); },
                            [reports](std::exception_ptr) {
                                if (reports) ++*reports;
                            });
    return runTask(prefs.load());
}

// Finite widths are clamped, the sidebar to 200..480 and the inspector to 380..720, so 100 becomes
// 200 and 1000 becomes 720. Text that is not a finite number gives the default instead: "Infinity"
// yields 260, not the upper limit 480. For visibility the exact text "false" hides a panel, while
// "False" and "1" leave it shown.
TEST(WindowLayoutPrefsTest, ReadsEachKeyWithItsFallback) {
    struct Row {
        const char* name;
        const char* stored;
        double sidebarWidth, inspectorWidth;
        bool sidebarVisible, inspectorVisible;
    } rows[] = {
        {"sidebar_width", "100", 200, 480, true, true},
        {"sidebar_width", "900", 480, 480, true, true},
        {"sidebar_width", "abc", 260, 480, true, true},
        {"sidebar_width", "NaN", 260, 480, true, true},
        {"sidebar_width", "Infinity", 260, 480, true, true},
        {"sidebar_width", "312.5", 312.5, 480, true, true},
        {"inspector_width", "1000", 260, 720, true, true},
        {"inspector_width", "100", 260, 380, true, true},
        {"inspector_width", "", 260, 480, true, true},
        {"sidebar_visible", "false", 260, 480, false, true},
        {"sidebar_visible", "False", 260, 480, true, true},
        {"sidebar_visible", "1", 260, 480, true, true},
        {"inspector_visible", "false", 260, 480, true, false},
    };
    for (const Row& row : rows) {
        // One key is stored per row, so the other fields must show their defaults. A value read
        // from the wrong key would show up there.
        const VhWindowLayout layout = loadFrom(
            {{WindowLayoutPrefs::key(QString::fromLatin1(row.name)), QString::fromUtf8(row.stored)}});
        SCOPED_TRACE(std::string(row.name) + "=" + row.stored);
        EXPECT_EQ(layout.sidebarWidth, row.sidebarWidth);
        EXPECT_EQ(layout.inspectorWidth, row.inspectorWidth);
        EXPECT_EQ(layout.sidebarVisible, row.sidebarVisible);
        EXPECT_EQ(layout.inspectorVisible, row.inspectorVisible);
        EXPECT_FALSE(layout.bounds.has_value());
    }
}

TEST(WindowLayoutPrefsTest, BadBoundsTextLeavesTheOtherKeysRead) {
    // The keys are written out here rather than built with key(), which pins the names under which
    // the values are stored.
    const VhWindowLayout layout =
        loadFrom({{"desktop_window_bounds", "{"}, {"desktop_sidebar_width", "300"}});
    EXPECT_FALSE(layout.bounds.has_value());
    EXPECT_EQ(layout.sidebarWidth, 300);
    const VhWindowLayout stored =
        loadFrom({{"desktop_window_bounds", R"({"x":5,"y":6,"width":1000,"height":700,"maximized":false})"}});
    EXPECT_EQ(stored.bounds, (VhWindowBounds{{5, 6, 1005, 706}, false}));
}

// The co_return makes this a coroutine, so the exception is held in the task and surfaces where
// the loader awaits it, not at the call.
QCoro::Task<std::optional<QString>> failingLookup(QString key) {
    if (key.endsWith("inspector_width")) throw std::runtime_error("store gone");
    co_return QStringLiteral("300");
}

// 300 is a valid sidebar width, yet the result equals the defaults: one failing key discards what
// the other keys gave, and the whole load makes a single report.
TEST(WindowLayoutPrefsTest, AFailingStoreIsReportedAndGivesTheDefaults) {
    int reports = 0;
    WindowLayoutPrefs prefs([](QString key) { return failingLookup(key); },
                            [&reports](std::exception_ptr) { ++reports; });
    EXPECT_EQ(runTask(prefs.load()), VhWindowLayout{});
    EXPECT_EQ(reports, 1);
}

TEST(WindowLayoutPrefsTest, DefaultReporterLogsTheErrorTypeOnly) {
    QStringList lines;
    pebbla::runtime::setLogSink([&lines](const QString& line) { lines << line; });
    WindowLayoutPrefs prefs([](QString key) { return failingLookup(key); });
    EXPECT_EQ(runTask(prefs.load()), VhWindowLayout{});
    // The sink holds a reference to the local list, so it must be removed before the list goes out
    // of scope.
    pebbla::runtime::setLogSink({});
    ASSERT_EQ(lines.size(), 1);
    // The exception's text "store gone" is absent from the expected line; just its type is logged.
    EXPECT_EQ(lines.front(), "janela: falha nas preferências do leiaute: std::runtime_error");
}

}  // namespace
