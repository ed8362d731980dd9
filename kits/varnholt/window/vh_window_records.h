#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pebbla::platform {
class PreferenceStore;
}

namespace pebbla::varnholt {

// A rectangle by its edges, in logical desktop pixels.
struct VhRect {
    double left = 0, top = 0, right = 0, bottom = 0;

    static VhRect fromXywh(double x, double y, double width, double height) {
        return {x, y, x + width, y + height};
    }
    double width() const { return right - left; }
    double height() const { return bottom - top; }
    // "Rect.fromLTRB(10.0, 20.0, 110.0, 220.0)".
    QString toString() const;
    friend bool operator==(const VhRect&, const VhRect&) = default;
};

// Where the window stands.
struct VhWindowBounds {
    VhRect rect;
    bool maximized = false;

    // The compact JSON text that is stored: {"x", "y", "width", "height" as decimals ("1280.0"),
    // "maximized" as a boolean}, in this order.
    QString toStoredText() const;
    // A JSON map with "x", "y", "width", "height" all numbers, width and height above zero; maximized
    // only when exactly the boolean true. Any other text gives no bounds.
    static std::optional<VhWindowBounds> fromStoredText(const QString& text);

    // "VhWindowBounds(Rect.fromLTRB(…), maximized: false)".
    QString toString() const;
    friend bool operator==(const VhWindowBounds&, const VhWindowBounds&) = default;
};

// The saved pane layout of the main window.
struct VhWindowLayout {
    static constexpr double kDefaultSidebarWidth = 260;
    static constexpr double kDefaultInspectorWidth = 480;

    std::optional<VhWindowBounds> bounds;
    double sidebarWidth = kDefaultSidebarWidth;
    bool sidebarVisible = true;
    double inspectorWidth = kDefaultInspectorWidth;
    bool inspectorVisible = true;

    // A field not given keeps its value, so a copy never clears the bounds.
    VhWindowLayout copyWith(std::optional<VhWindowBounds> newBounds = std::nullopt,
                            std::optional<double> newSidebarWidth = std::nullopt,
                            std::optional<bool> newSidebarVisible = std::nullopt,
                            std::optional<double> newInspectorWidth = std::nullopt,
                            std::optional<bool> newInspectorVisible = std::nullopt) const;
    // "VhWindowLayout(null, sidebar: 260.0/true, inspector: 480.0/true)".
    QString toString() const;
    std::size_t hash() const;
    friend bool operator==(const VhWindowLayout&, const VhWindowLayout&) = default;
};

// A double's decimal text as stored ("260.0", "312.5"): shortest round-trip form, always with a point.
QString decimalText(double value);

// The pane layout and window bounds in the preferences store under the prefix "desktop_". Bad single
// values fall back to their defaults; a failure of the store itself goes to the reporter and gives the
// default layout, so loading never fails, and a failed write is reported and dropped.
class WindowLayoutPrefs {
  public:
    static inline const QString kPrefix = QStringLiteral("desktop_");
    static constexpr double kSidebarMin = 200, kSidebarMax = 480;
    static constexpr double kInspectorMin = 380, kInspectorMax = 720;

    // Reads one stored text by its full key; none when absent.
    using Reader = std::function<QCoro::Task<std::optional<QString>>(QString key)>;
    // Turns the stored bounds text into bounds; JSON decoding then VhWindowBounds::fromJson by default.
    using BoundsReader = std::function<std::optional<VhWindowBounds>(const QString& text)>;
    using Reporter = std::function<void(std::exception_ptr error)>;
    // Writes one stored text under its full key; throws on failure.
    using Writer = std::function<QCoro::Task<void>(QString key, QString text)>;

    WindowLayoutPrefs(Reader reader, Reporter reporter = defaultReporter(), BoundsReader boundsReader = {},
                      Writer writer = {});
    // Reads and writes through the platform's preferences.
    static std::shared_ptr<WindowLayoutPrefs> overStore(std::shared_ptr<platform::PreferenceStore> store,
                                                        Reporter reporter = defaultReporter());

    QCoro::Task<VhWindowLayout> load() const;
    // Never throws: a failure goes to the reporter.
    QCoro::Task<void> writeString(QString key, QString text) const;
    // "desktop_window_bounds" = the bounds' stored text.
    QCoro::Task<void> writeBounds(VhWindowBounds bounds) const;

    static QString key(QStringView name) { return kPrefix + name.toString(); }
    // Logs "janela: falha nas preferências do leiaute: " and the error's type.
    static Reporter defaultReporter();
    // A stored width: default for missing, unparsable, NaN or infinite text; else clamped.
    static double readWidth(const std::optional<QString>& text, double fallback, double min, double max);
    // Only "false" hides.
    static bool readFlag(const std::optional<QString>& text);

  private:
    Reader reader_;
    Reporter reporter_;
    BoundsReader boundsReader_;
    Writer writer_;
};

}  // namespace pebbla::varnholt

template <>
struct std::hash<pebbla::varnholt::VhWindowLayout> {
    std::size_t operator()(const pebbla::varnholt::VhWindowLayout& layout) const noexcept {
        return layout.hash();
    }
};
