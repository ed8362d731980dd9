#pragma once

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pebbla::devhooks {

// Replies keep their keys in the order the handler builds them (Qt's JSON would sort them).
using DevJson = nlohmann::ordered_json;

// Every parameter of a request is a text; a missing one is absent from the map.
using DevParams = std::map<QString, QString>;

inline constexpr const char* kExtensionPrefix = "ext.pebbla.dev.";

// One answer of a handler: a result object, or a refusal with a detail text.
struct DevReply {
    std::optional<DevJson> result;
    QString refusal;

    static DevReply json(DevJson object) { return DevReply{std::move(object), {}}; }
    static DevReply refuse(QString detail) { return DevReply{std::nullopt, std::move(detail)}; }
    bool refused() const { return !result.has_value(); }
};

using DevHandler = std::function<QCoro::Task<DevReply>(DevParams)>;

// A name the registry does not take (no "ext." prefix, or taken already).
class DevRegistrationError : public std::logic_error {
  public:
    using std::logic_error::logic_error;
};

// JSON-RPC error codes of the harness: the protocol's own and one for a handler's refusal.
namespace rpc {
inline constexpr int parseError = -32700;
inline constexpr int invalidRequest = -32600;
inline constexpr int methodNotFound = -32601;
inline constexpr int invalidParams = -32602;
inline constexpr int internalError = -32603;
inline constexpr int refused = 1;
}  // namespace rpc

// The named extensions of the running app, in registration order, and the JSON-RPC 2.0 dispatch that
// runs them. "pebbla.listExtensions" and "pebbla.ping" answer outside the extension names.
class DevExtensionRegistry {
  public:
    // Throws DevRegistrationError for a name without the "ext." prefix or one registered before.
    void registerExtension(const QString& name, DevHandler handler);
    // Registers "ext.pebbla.dev." + shortName.
    void registerDev(const QString& shortName, DevHandler handler);

    const std::vector<QString>& names() const { return order_; }
    bool contains(const QString& name) const { return handlers_.count(name) != 0; }

    // Runs one extension; unknown names and thrown errors come back as JSON-RPC errors from `handle`.
    QCoro::Task<DevReply> call(const QString& name, DevParams params);

    // One JSON-RPC request text in, one reply text out (none for a notification without an id).
    QCoro::Task<std::optional<std::string>> handle(std::string requestText);

    static DevJson errorObject(int code, const std::string& message,
                               const std::optional<DevJson>& data = std::nullopt);

  private:
    std::map<QString, DevHandler> handlers_;
    std::vector<QString> order_;
};

// Parameter helpers shared by every handler.
QString textParam(const DevParams& params, const QString& name, const QString& fallback = {});
// A decimal integer; absent or not a number gives the fallback.
long long intParam(const DevParams& params, const QString& name, long long fallback);
// A decimal number; absent or not a number gives the fallback (0 unless told).
double realParam(const DevParams& params, const QString& name, double fallback = 0.0);
// True only for the exact text "true".
bool flagParam(const DevParams& params, const QString& name);
// One text split at ",", pieces kept as they stand (empty pieces included).
QStringList listParam(const DevParams& params, const QString& name);

inline std::string toStd(const QString& text) {
    return text.toStdString();
}

}  // namespace pebbla::devhooks
