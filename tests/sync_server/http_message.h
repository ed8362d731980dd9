#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pebbla::test::syncserver {

// One HTTP/1.1 request as the test server reads it. Header names are lower-cased; the query is decoded.
struct HttpRequest {
    std::string method;
    std::string target;  // as sent: path and query
    std::string path;    // decoded path, without the query
    std::string version;
    std::multimap<std::string, std::string> query;
    std::map<std::string, std::string> headers;
    std::string body;

    // The value of a header, or "" when it is absent.
    std::string header(const std::string& lowerName) const;
    bool hasQuery(const std::string& key) const { return query.count(key) > 0; }
    std::string queryValue(const std::string& key) const;
    // Whether the client asked for the connection to end after the answer.
    bool wantsClose() const;
};

struct HttpResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    void setHeader(const std::string& name, const std::string& value);
    // Status line, headers (Content-Length always; Connection: close when asked), blank line, body.
    std::string serialize(bool closeAfter) const;
};

std::string reasonPhrase(int status);

// Reads one request from the front of a buffer without consuming it, so a caller can hand the bytes on
// untouched (a WebSocket upgrade). Bounded: the request line and headers together, and the body, each have a
// limit; anything beyond is refused before it is buffered further.
struct HttpLimits {
    std::size_t maxHeaderBytes = 16 * 1024;
    std::size_t maxBodyBytes = 4 * 1024 * 1024;
};

struct HttpParseResult {
    enum class Outcome { incomplete, complete, invalid };
    Outcome outcome = Outcome::incomplete;
    HttpRequest request;
    std::size_t consumed = 0;  // complete: bytes of the whole request
    std::size_t needed = 0;    // incomplete with known headers: the request's whole size
    int errorStatus = 0;       // invalid: the status to answer before closing (400, 413, 431, 501, 505)
};

HttpParseResult parseHttpRequest(std::string_view data, const HttpLimits& limits);

// Percent-decoding of a URL component ("+" as a space only for form fields).
std::string percentDecode(std::string_view text, bool plusIsSpace);
// application/x-www-form-urlencoded (also a URL query).
std::multimap<std::string, std::string> parseForm(std::string_view text);

}  // namespace pebbla::test::syncserver
