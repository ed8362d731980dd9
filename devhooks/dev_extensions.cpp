/*
 * Keeps a table of named coroutine handlers and answers JSON-RPC 2.0 request texts by running
 * them. A request passes through checks of its envelope, its id and its parameters before a
 * built-in method or a registered handler is chosen, and the outcome is wrapped into one reply
 * text. The map serves lookup and the vector keeps registration order for listing, so both must be
 * filled together. Handlers read their parameters through the free helpers at the end, which turn
 * missing or malformed values into a fallback instead of an error.
 */
#include "devhooks/dev_extensions.h"

#include "platform/runtime/log.h"

#include <QStringList>

#include <exception>

namespace pebbla::devhooks {

void DevExtensionRegistry::registerExtension(const QString& name, DevHandler handler) {
    if (!name.startsWith(QStringLiteral("ext.")))
        throw DevRegistrationError("extension names begin with \"ext.\": " + name.toStdString());
    // Both checks come before either container changes. Without this one, emplace would silently
    // keep the first handler while order_ listed the name twice.
    if (handlers_.count(name))
        throw DevRegistrationError("extension registered twice: " + name.toStdString());
    handlers_.emplace(name, std::move(handler));
    order_.push_back(name);
}

void DevExtensionRegistry::registerDev(const QString& shortName, DevHandler handler) {
    // "errors" is registered as "ext.pebbla.dev.errors", which also satisfies the prefix check.
    registerExtension(QString::fromLatin1(kExtensionPrefix) + shortName, std::move(handler));
}

QCoro::Task<DevReply> DevExtensionRegistry::call(const QString& name, DevParams params) {
    const auto found = handlers_.find(name);
    if (found == handlers_.end()) co_return DevReply::refuse(QStringLiteral("unknown extension"));
    // A copy: a handler that registers nothing still must not run out from under a rehash.
    DevHandler handler = found->second;
    // The copied handler stays in this coroutine's frame until the await ends, so the captures of
    // a lambda coroutine outlive its suspensions.
    auto running = handler(std::move(params));
    co_return co_await std::move(running);
}

DevJson DevExtensionRegistry::errorObject(int code, const std::string& message,
                                          const std::optional<DevJson>& data) {
    DevJson error = DevJson::object();
    error["code"] = code;
    error["message"] = message;
    // Without data the key is left out, not sent as null.
    if (data) error["data"] = *data;
    return error;
}

namespace {

std::string replyText(const DevJson& id, const char* kind, DevJson body) {
    DevJson reply = DevJson::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = id;
    reply[kind] = std::move(body);
    return reply.dump();
}

}  // namespace

QCoro::Task<std::optional<std::string>> DevExtensionRegistry::handle(std::string requestText) {
    DevJson request;
    try {
        request = DevJson::parse(requestText);
    } catch (const DevJson::exception&) {
        // The id cannot be known from a text that does not parse, so the reply carries null.
        co_return replyText(nullptr, "error", errorObject(rpc::parseError, "Parse error"));
    }
    // The object test must come first, since value() throws on anything else; a batch array
    // therefore ends here as an invalid request.
    if (!request.is_object() || request.value("jsonrpc", DevJson()) != "2.0" || !request.contains("method") ||
        !request["method"].is_string()) {
        const DevJson id = request.is_object() && request.contains("id") ? request["id"] : DevJson(nullptr);
        co_return replyText(id, "error", errorObject(rpc::invalidRequest, "Invalid Request"));
    }
    // Only a missing id makes a notification; an explicit null id is answered, with id null.
    const bool notification = !request.contains("id");
    const DevJson id = notification ? DevJson(nullptr) : request["id"];
    // Ids such as 1.5, true or an object are refused and not echoed back.
    if (!id.is_null() && !id.is_string() && !id.is_number_integer()) {
        co_return replyText(nullptr, "error", errorObject(rpc::invalidRequest, "Invalid Request"));
    }
    const QString method = QString::fromStdString(request["method"].get<std::string>());

    // Parameters: absent, or an object whose values are all texts.
    DevParams params;
    if (request.contains("params")) {
        const DevJson& given = request["params"];
        if (!given.is_object()) {
            co_return replyText(
                id, "error",
                errorObject(rpc::invalidParams, "Invalid params", DevJson("params must be an object")));
        }
        for (const auto& [key, value] : given.items()) {
            // {"clear": true} is refused here, {"clear": "true"} passes.
            if (!value.is_string()) {
                co_return replyText(id, "error",
                                    errorObject(rpc::invalidParams, "Invalid params",
                                                DevJson("parameter " + key + " must be a text")));
            }
            params.emplace(QString::fromStdString(key), QString::fromStdString(value.get<std::string>()));
        }
    }

    // Each branch below fills exactly one of these two; the reply at the end relies on it.
    std::optional<DevJson> result;
    std::optional<DevJson> error;
    if (method == QStringLiteral("pebbla.ping")) {
        result = DevJson::object();
        (*result)["pong"] = true;
    } else if (method == QStringLiteral("pebbla.listExtensions")) {
        DevJson names = DevJson::array();
        for (const QString& name : order_) names.push_back(name.toStdString());
        result = DevJson::object();
        (*result)["extensions"] = std::move(names);
    } else if (!contains(method)) {
        error = errorObject(rpc::methodNotFound, "Method not found", DevJson(method.toStdString()));
    } else {
        // The try spans the await as well, because a handler's exception surfaces there.
        try {
            auto running = call(method, std::move(params));
            DevReply reply = co_await std::move(running);
            if (reply.refused()) {
                // The handler's refusal text becomes the error message itself, under the harness's
                // own code.
                error = errorObject(rpc::refused, reply.refusal.toStdString());
            } else {
                result = std::move(*reply.result);
            }
        } catch (const std::exception& failure) {
            // The kind only: a foreign message may quote what the handler was given.
            error = errorObject(rpc::internalError, "Internal error",
                                DevJson(runtime::errorKindName(failure).toStdString()));
        } catch (...) {
            error = errorObject(rpc::internalError, "Internal error");
        }
    }
    // The method has run for its effects by now; its result or error is dropped.
    if (notification) co_return std::nullopt;
    if (error) co_return replyText(id, "error", std::move(*error));
    co_return replyText(id, "result", std::move(*result));
}

QString textParam(const DevParams& params, const QString& name, const QString& fallback) {
    const auto found = params.find(name);
    // A parameter given as an empty text counts as present and does not yield the fallback.
    return found == params.end() ? fallback : found->second;
}

long long intParam(const DevParams& params, const QString& name, long long fallback) {
    const auto found = params.find(name);
    if (found == params.end()) return fallback;
    bool ok = false;
    // Base 10 is fixed, so "0x10" gives the fallback, as does a number too large for long long.
    const long long value = found->second.toLongLong(&ok, 10);
    return ok ? value : fallback;
}

double realParam(const DevParams& params, const QString& name, double fallback) {
    const auto found = params.find(name);
    if (found == params.end()) return fallback;
    bool ok = false;
    const double value = found->second.toDouble(&ok);
    return ok ? value : fallback;
}

bool flagParam(const DevParams& params, const QString& name) {
    const auto found = params.find(name);
    return found != params.end() && found->second == QStringLiteral("true");
}

QStringList listParam(const DevParams& params, const QString& name) {
    // A missing parameter gives a list holding one empty piece, not an empty list; "a,,b" gives
    // three pieces.
    return textParam(params, name).split(QLatin1Char(','));
}

}  // namespace pebbla::devhooks
