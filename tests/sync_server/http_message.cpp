/*
 * Turns raw bytes into one HTTP request, and a response back into bytes. parseHttpRequest reads a
 * view of the caller's buffer and keeps no state between calls: on an incomplete outcome the
 * caller adds bytes and passes the buffer again from its front. The head is checked before the
 * body length is read, and the body is copied only when it has arrived whole. Path and query share
 * one percent decoder, but "+" becomes a space in the query alone.
 */
#include "tests/sync_server/http_message.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace pebbla::test::syncserver {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes above 127 can be as plain char.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool isTokenChar(unsigned char c) {
    return std::isalnum(c) ||
           std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

HttpParseResult invalid(int status) {
    HttpParseResult result;
    result.outcome = HttpParseResult::Outcome::invalid;
    result.errorStatus = status;
    return result;
}

}  // namespace

std::string HttpRequest::header(const std::string& lowerName) const {
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

// Gives "" both for an absent key and for one with an empty value; hasQuery tells them apart.
std::string HttpRequest::queryValue(const std::string& key) const {
    const auto it = query.find(key);
    return it == query.end() ? std::string() : it->second;
}

// HTTP/1.0 closes unless the client sends keep-alive; HTTP/1.1 stays open unless it sends close.
// The search is for a substring of the lower-cased value, so a list such as "Keep-Alive, Upgrade"
// matches as well.
bool HttpRequest::wantsClose() const {
    const std::string connection = lower(header("connection"));
    if (version == "HTTP/1.0") return connection.find("keep-alive") == std::string::npos;
    return connection.find("close") != std::string::npos;
}

void HttpResponse::setHeader(const std::string& name, const std::string& value) {
    // Names match whatever their case, and a match keeps its place and spelling: setting
    // "content-type" over "Content-Type" changes the value only.
    for (auto& [key, existing] : headers) {
        if (lower(key) == lower(name)) {
            existing = value;
            return;
        }
    }
    headers.emplace_back(name, value);
}

std::string reasonPhrase(int status) {
    switch (status) {
        case 101:
            return "Switching Protocols";
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 302:
            return "Found";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 410:
            return "Gone";
        case 411:
            return "Length Required";
        case 413:
            return "Content Too Large";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Status";
    }
}

std::string HttpResponse::serialize(bool closeAfter) const {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : headers) {
        // Both are derived below from the body and closeAfter; a value set earlier would duplicate
        // or contradict them.
        if (lower(name) == "content-length" || lower(name) == "connection") continue;
        out += name + ": " + value + "\r\n";
    }
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (closeAfter) out += "Connection: close\r\n";
    out += "\r\n";
    out += body;
    return out;
}

std::string percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // An escape needs two hex digits after the percent sign, otherwise the sign is copied as
        // it stands: "%41" gives "A", while "%4" and "%zz" stay unchanged.
        if (c == '%' && i + 2 < text.size()) {
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

std::multimap<std::string, std::string> parseForm(std::string_view text) {
    std::multimap<std::string, std::string> fields;
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        // Pairs are split first and decoded afterwards, so an escaped separator remains data:
        // "a=1&&b&c=x%26y" gives a="1", b="" and c="x&y", and the empty pair is dropped.
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        const std::string_view key = pair.substr(0, eq);
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        fields.emplace(percentDecode(key, true), percentDecode(value, true));
    }
    return fields;
}

HttpParseResult parseHttpRequest(std::string_view data, const HttpLimits& limits) {
    // Tolerate the empty lines a client may send between requests.
    std::size_t start = 0;
    while (start + 1 < data.size() && data[start] == '\r' && data[start + 1] == '\n') start += 2;
    const std::string_view rest = data.substr(start);
    const std::size_t headerEnd = rest.find("\r\n\r\n");
    if (headerEnd == std::string_view::npos) {
        // Without the blank line the request's size is unknown, so `needed` stays 0 and more bytes
        // are awaited up to the limit: at the default of 16384, a buffer of 16385 bytes gets 431.
        if (rest.size() > limits.maxHeaderBytes) return invalid(431);
        return {};
    }
    // The same limit for a head that did end; the four bytes of its terminator count towards it.
    if (headerEnd + 4 > limits.maxHeaderBytes) return invalid(431);

    HttpParseResult result;
    HttpRequest& request = result.request;
    std::string_view head = rest.substr(0, headerEnd);
    const std::size_t lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    head = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);

    const std::size_t sp1 = requestLine.find(' ');
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    // Exactly two spaces are allowed, so a request line with a doubled space has three and gets
    // 400.
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos ||
        requestLine.find(' ', sp2 + 1) != std::string_view::npos)
        return invalid(400);
    request.method = std::string(requestLine.substr(0, sp1));
    request.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
    request.version = std::string(requestLine.substr(sp2 + 1));
    if (request.method.empty() || !std::all_of(request.method.begin(), request.method.end(),
                                               [](unsigned char c) { return isTokenChar(c); }))
        return invalid(400);
    if (request.version != "HTTP/1.1" && request.version != "HTTP/1.0") return invalid(505);
    // Only targets that start with a slash are taken; "*" and absolute URLs get 400.
    if (request.target.empty() || request.target.front() != '/') return invalid(400);

    while (!head.empty()) {
        const std::size_t end = head.find("\r\n");
        const std::string_view line = head.substr(0, end);
        head = end == std::string_view::npos ? std::string_view() : head.substr(end + 2);
        const std::size_t colon = line.find(':');
        if (colon == 0 || colon == std::string_view::npos) return invalid(400);
        const std::string_view name = line.substr(0, colon);
        if (!std::all_of(name.begin(), name.end(), [](unsigned char c) { return isTokenChar(c); }))
            return invalid(400);  // also refuses obsolete line folding
        std::string key = lower(name);
        const std::string value(trim(line.substr(colon + 1)));
        auto [it, inserted] = request.headers.emplace(key, value);
        if (!inserted) {
            // Other repeated headers are joined, "a" and "b" becoming "a, b". For these three, a
            // second value would leave it open which one counts.
            if (key == "content-length" || key == "host" || key == "authorization") return invalid(400);
            it->second += ", " + value;
        }
    }

    // Transfer codings such as chunked are not decoded, and without decoding them the end of the
    // body could not be found.
    if (request.headers.count("transfer-encoding")) return invalid(501);
    std::size_t bodyLength = 0;
    if (const auto it = request.headers.find("content-length"); it != request.headers.end()) {
        const std::string& text = it->second;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), bodyLength);
        // The whole value must be digits that fit size_t: an empty value, "-1", "+5", "12x" and an
        // overflowing number all get 400.
        if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return invalid(400);
        if (bodyLength > limits.maxBodyBytes) return invalid(413);
    }

    // Counted from the front of the buffer, skipped empty lines included, to compare with
    // data.size(): start 2, headerEnd 40 and a body of 10 give 2 + 40 + 4 + 10 = 56.
    const std::size_t total = start + headerEnd + 4 + bodyLength;
    if (data.size() < total) {
        // Path, query and body are still empty here; the next call parses the head again from the
        // beginning.
        result.outcome = HttpParseResult::Outcome::incomplete;
        result.needed = total;
        return result;
    }
    request.body = std::string(data.substr(start + headerEnd + 4, bodyLength));

    // Split on the raw target, so an escaped question mark stays in the path: "/a%3Fb?x=1" gives
    // path "/a?b" and x="1".
    const std::size_t question = request.target.find('?');
    request.path = percentDecode(std::string_view(request.target).substr(0, question), false);
    if (question != std::string::npos)
        request.query = parseForm(std::string_view(request.target).substr(question + 1));

    result.outcome = HttpParseResult::Outcome::complete;
    result.consumed = total;
    return result;
}

}  // namespace pebbla::test::syncserver
