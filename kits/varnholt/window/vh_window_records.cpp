/*
 * Turns the window's bounds and pane layout into stored text and back, and loads or writes them
 * through coroutines. load awaits five texts from the injected reader, then decodes them with the
 * bounds reader, readWidth and readFlag; writeBounds goes the other way through toStoredText and
 * writeString. overStore binds reader and writer to one shared preference store. Failures caught
 * in either direction go to the reporter instead of the caller.
 */
#include "kits/varnholt/window/vh_window_records.h"

#include "kits/varnholt/vh_errors.h"
#include "platform/preferences/preference_store.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <stdexcept>

namespace pebbla::varnholt {

namespace {
QString fixed1(double v) {
    return QString::number(v, 'f', 1);
}
QString boolText(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

void hashCombine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// ordered_json keeps keys in insertion order; plain nlohmann::json would sort them and put height
// first. The order of these assignments is therefore the order of the stored text.
nlohmann::ordered_json boundsJson(const VhWindowBounds& bounds) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["x"] = bounds.rect.left;
    j["y"] = bounds.rect.top;
    j["width"] = bounds.rect.width();
    j["height"] = bounds.rect.height();
    j["maximized"] = bounds.maximized;
    return j;
}

std::optional<VhWindowBounds> boundsFromJson(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    double v[4];
    const char* keys[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        const auto it = value.find(keys[i]);
        // is_number also takes integers, so 1280 reads the same as 1280.0. One missing or
        // non-numeric key refuses the whole frame.
        if (it == value.end() || !it->is_number()) return std::nullopt;
        v[i] = it->get<double>();
        // A number too large for a double decodes as infinity; such a frame cannot be applied.
        if (!std::isfinite(v[i])) return std::nullopt;
    }
    if (!(v[2] > 0) || !(v[3] > 0)) return std::nullopt;
    const auto maxIt = value.find("maximized");
    // The type is tested before get<bool>, which throws on a non-boolean. A text such as "yes"
    // therefore leaves the window unmaximized but keeps the frame.
    const bool maximized = maxIt != value.end() && maxIt->is_boolean() && maxIt->get<bool>();
    const VhRect rect = VhRect::fromXywh(v[0], v[1], v[2], v[3]);
    // Finite inputs can still overflow when added: x and width of 1e308 each give an infinite
    // right edge.
    if (!std::isfinite(rect.right) || !std::isfinite(rect.bottom)) return std::nullopt;
    return VhWindowBounds{rect, maximized};
}
}  // namespace

QString VhRect::toString() const {
    return QStringLiteral("Rect.fromLTRB(") + fixed1(left) + QStringLiteral(", ") + fixed1(top) +
           QStringLiteral(", ") + fixed1(right) + QStringLiteral(", ") + fixed1(bottom) + u')';
}

QString VhWindowBounds::toStoredText() const {
    // nlohmann writes every double with its decimal point ("1280.0"), as the stored form asks.
    return QString::fromStdString(boundsJson(*this).dump());
}

std::optional<VhWindowBounds> VhWindowBounds::fromStoredText(const QString& text) {
    const std::string utf8 = text.toStdString();
    // With exceptions off, malformed or empty text comes back as a discarded value, which has to
    // be tested before use.
    const nlohmann::json decoded = nlohmann::json::parse(utf8, nullptr, /*allow_exceptions=*/false);
    if (decoded.is_discarded()) return std::nullopt;
    return boundsFromJson(decoded);
}

QString VhWindowBounds::toString() const {
    return QStringLiteral("VhWindowBounds(") + rect.toString() + QStringLiteral(", maximized: ") +
           boolText(maximized) + u')';
}

VhWindowLayout VhWindowLayout::copyWith(std::optional<VhWindowBounds> newBounds,
                                        std::optional<double> newSidebarWidth,
                                        std::optional<bool> newSidebarVisible,
                                        std::optional<double> newInspectorWidth,
                                        std::optional<bool> newInspectorVisible) const {
    VhWindowLayout out = *this;
    // Assigns the optional itself, since bounds is optional too. Widths are taken as given;
    // clamping belongs to readWidth.
    if (newBounds) out.bounds = newBounds;
    if (newSidebarWidth) out.sidebarWidth = *newSidebarWidth;
    if (newSidebarVisible) out.sidebarVisible = *newSidebarVisible;
    if (newInspectorWidth) out.inspectorWidth = *newInspectorWidth;
    if (newInspectorVisible) out.inspectorVisible = *newInspectorVisible;
    return out;
}

QString VhWindowLayout::toString() const {
    return QStringLiteral("VhWindowLayout(") + (bounds ? bounds->toString() : QStringLiteral("null")) +
           QStringLiteral(", sidebar: ") + decimalText(sidebarWidth) + u'/' + boolText(sidebarVisible) +
           QStringLiteral(", inspector: ") + decimalText(inspectorWidth) + u'/' + boolText(inspectorVisible) +
           u')';
}

// Mixes the same fields that the defaulted operator== compares, so equal layouts hash alike. A new
// field is compared automatically but enters the hash only when added here.
std::size_t VhWindowLayout::hash() const {
    std::size_t seed = 0;
    if (bounds) {
        std::size_t b = 0;
        for (double e : {bounds->rect.left, bounds->rect.top, bounds->rect.right, bounds->rect.bottom}) {
            hashCombine(b, std::hash<double>{}(e));
        }
        hashCombine(b, std::hash<bool>{}(bounds->maximized));
        hashCombine(seed, b);
    } else {
        hashCombine(seed, 0);
    }
    hashCombine(seed, std::hash<double>{}(sidebarWidth));
    hashCombine(seed, std::hash<bool>{}(sidebarVisible));
    hashCombine(seed, std::hash<double>{}(inspectorWidth));
    hashCombine(seed, std::hash<bool>{}(inspectorVisible));
    return seed;
}

QString decimalText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    // Without a precision argument to_chars writes the shortest text that reads back to the same
    // double, at most 24 characters, so the buffer cannot run out. It adds no terminating zero,
    // hence the length from result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, static_cast<int>(result.ptr - buffer));
    // 260 gains .0, 312.5 already has its point, and 1e+30 is left alone because a suffix after
    // the exponent would spoil the number.
    if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
    return text;
}

WindowLayoutPrefs::WindowLayoutPrefs(Reader reader, Reporter reporter, BoundsReader boundsReader,
                                     Writer writer)
    : reader_(std::move(reader)),
      reporter_(std::move(reporter)),
      boundsReader_(std::move(boundsReader)),
      writer_(std::move(writer)) {
    // An empty std::function throws when called, so the default is filled in here. An empty writer
    // stays empty and is dealt with in writeString.
    if (!boundsReader_)
        boundsReader_ = [](const QString& text) { return VhWindowBounds::fromStoredText(text); };
}

namespace {
// Store and key are taken by value so that the coroutine frame owns them; the task stays valid
// even if the lambda that made it is gone.
QCoro::Task<std::optional<QString>> readFrom(std::shared_ptr<platform::PreferenceStore> store, QString key) {
    co_return store->read(key);
}
QCoro::Task<void> writeTo(std::shared_ptr<platform::PreferenceStore> store, QString key, QString text) {
    store->write(key, text);
    // Nothing is awaited, but co_return makes this a coroutine, so an exception from the store is
    // held in the task and surfaces where it is awaited.
    co_return;
}
}  // namespace

std::shared_ptr<WindowLayoutPrefs> WindowLayoutPrefs::overStore(
    std::shared_ptr<platform::PreferenceStore> store, Reporter reporter) {
    return std::make_shared<WindowLayoutPrefs>(
        [store](QString key) { return readFrom(store, std::move(key)); }, std::move(reporter), BoundsReader(),
        [store](QString key, QString text) { return writeTo(store, std::move(key), std::move(text)); });
}

QCoro::Task<void> WindowLayoutPrefs::writeString(QString key, QString text) const {
    const Writer writer = writer_;
    const Reporter reporter = reporter_;
    std::exception_ptr failure;
    try {
        // Thrown inside the try, so a missing writer is reported just like a write that failed.
        if (!writer) throw std::logic_error("the window layout preferences cannot be written");
        auto writing = writer(std::move(key), std::move(text));
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    // The exception_ptr keeps the error alive past the handler. With no reporter set, the failure
    // is dropped.
    if (failure && reporter) reporter(failure);
}

// Completes normally even when the write failed, so a caller cannot learn the outcome from the
// task.
QCoro::Task<void> WindowLayoutPrefs::writeBounds(VhWindowBounds bounds) const {
    auto writing = writeString(key(u"window_bounds"), bounds.toStoredText());
    co_await std::move(writing);
}

WindowLayoutPrefs::Reporter WindowLayoutPrefs::defaultReporter() {
    return [](std::exception_ptr error) {
        runtime::logFailure(runtime::area::janela, u"falha nas preferências do leiaute",
                            errorTypeName(error));
    };
}

double WindowLayoutPrefs::readWidth(const std::optional<QString>& text, double fallback, double min,
                                    double max) {
    bool ok = false;
    const double value = text.value_or(QString()).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) return fallback;
    // min must not exceed max, or std::clamp is undefined. With the sidebar limits, 150 becomes
    // 200 and 9999 becomes 480.
    return std::clamp(value, min, max);
}

bool WindowLayoutPrefs::readFlag(const std::optional<QString>& text) {
    return !(text && *text == u"false");
}

QCoro::Task<VhWindowLayout> WindowLayoutPrefs::load() const {
    // Copies: the coroutine may outlive a temporary caller's object between steps.
    const Reader reader = reader_;
    const Reporter reporter = reporter_;
    const BoundsReader boundsReader = boundsReader_;
    std::exception_ptr failure;
    VhWindowLayout layout;
    try {
        const std::optional<QString> boundsText = co_await reader(key(u"window_bounds"));
        const std::optional<QString> sidebarWidth = co_await reader(key(u"sidebar_width"));
        const std::optional<QString> inspectorWidth = co_await reader(key(u"inspector_width"));
        const std::optional<QString> sidebarVisible = co_await reader(key(u"sidebar_visible"));
        const std::optional<QString> inspectorVisible = co_await reader(key(u"inspector_visible"));
        layout.bounds = boundsText ? boundsReader(*boundsText) : std::nullopt;
        layout.sidebarWidth =
            readWidth(sidebarWidth, VhWindowLayout::kDefaultSidebarWidth, kSidebarMin, kSidebarMax);
        layout.inspectorWidth =
            readWidth(inspectorWidth, VhWindowLayout::kDefaultInspectorWidth, kInspectorMin, kInspectorMax);
        layout.sidebarVisible = readFlag(sidebarVisible);
        layout.inspectorVisible = readFlag(inspectorVisible);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (reporter) reporter(failure);
        // All or nothing: if the fifth read throws, the four texts already read are dropped and
        // the result has no bounds, widths of 260 and 480, and both panes visible.
        co_return VhWindowLayout{};
    }
    co_return layout;
}

}  // namespace pebbla::varnholt
