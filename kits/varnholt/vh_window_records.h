#pragma once

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <QString>

#include <functional>
#include <optional>
#include <vector>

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

    // {"x", "y", "width", "height" as floating-point numbers, "maximized" as a boolean}, in this order.
    nlohmann::ordered_json toJson() const;
    // The compact JSON text that is stored.
    QString toStoredText() const;
    // A map with "x", "y", "width", "height" all numbers, width and height above zero; maximized only
    // when exactly the boolean true. Anything else gives no bounds.
    static std::optional<VhWindowBounds> fromJson(const nlohmann::json& value);
    // JSON decoding, then fromJson; text that is not JSON gives no bounds.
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

// Reads the pane layout from the preferences store under the prefix "desktop_". Bad single values fall
// back to their defaults; a failure of the store itself goes to the reporter and gives the default
// layout, so loading never fails.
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

    WindowLayoutPrefs(Reader reader, Reporter reporter = defaultReporter(), BoundsReader boundsReader = {});

    QCoro::Task<VhWindowLayout> load() const;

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
};

}  // namespace pebbla::varnholt

template <>
struct std::hash<pebbla::varnholt::VhWindowLayout> {
    std::size_t operator()(const pebbla::varnholt::VhWindowLayout& layout) const noexcept {
        return layout.hash();
    }
};
