/*
 * Implements the blocking test client on one Beast TCP stream held in Connection. The constructor
 * connects, Request sends one HTTP/1.1 request and parses one response, and WriteRaw with
 * ReadResponse let a test send any bytes and then read the answer. Before each connect, write and
 * read, the stream's expiry is reset. All reads share one buffer, so bytes read past one response
 * stay there for the next read.
 */
#include "tests/platform/rubo/http_test_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace rubo::testing {

namespace http = boost::beast::http;

// Members are built in the order they are declared, so io is built before stream, whose
// constructor takes it.
struct HttpTestClient::Connection {
  explicit Connection(std::chrono::seconds deadline) : stream(io), timeout(deadline) {}

  boost::asio::io_context io;
  boost::beast::tcp_stream stream;
  boost::beast::flat_buffer buffer;
  std::chrono::seconds timeout;
};

HttpTestClient::HttpTestClient(std::uint16_t port, const char* address, std::chrono::seconds timeout)
    : connection_(std::make_unique<Connection>(timeout)) {
  connection_->stream.expires_after(connection_->timeout);
  connection_->stream.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address(address), port));
}

HttpTestClient::~HttpTestClient() = default;

HttpResult HttpTestClient::Request(http::verb method, const std::string& target, const std::string& body,
                                   const std::string& rawHeaderName, const std::string& rawHeaderValue) {
  http::request<http::string_body> request(method, target, 11);
  request.set(http::field::host, "localhost");
  // A POST always gets the JSON content type, even with an empty body. A GET with no body gets no
  // Content-Type.
  if (method == http::verb::post || !body.empty()) {
    request.set(http::field::content_type, "application/json");
    request.body() = body;
    request.prepare_payload();
  }
  // Over the defaults; an empty value leaves the field out.
  if (!rawHeaderName.empty() && rawHeaderValue.empty()) {
    request.erase(rawHeaderName);
  } else if (!rawHeaderName.empty()) {
    request.set(rawHeaderName, rawHeaderValue);
  }
  auto& stream = connection_->stream;
  // The deadline applies to the write and to the read separately, not to the whole exchange.
  stream.expires_after(connection_->timeout);
  http::write(stream, request);
  http::response_parser<http::string_body> parser;
  stream.expires_after(connection_->timeout);
  http::read(stream, connection_->buffer, parser);
  const auto& response = parser.get();
  HttpResult result;
  result.status = response.result_int();
  result.body = response.body();
  // A field the response lacks comes back as an empty string.
  result.contentType = std::string(response[http::field::content_type]);
  result.allow = std::string(response[http::field::allow]);
  result.retryAfter = std::string(response[http::field::retry_after]);
  result.keepAlive = response.keep_alive();
  return result;
}

void HttpTestClient::WriteRaw(const std::string& bytes) {
  connection_->stream.expires_after(connection_->timeout);
  boost::asio::write(connection_->stream, boost::asio::buffer(bytes));
}

HttpResult HttpTestClient::ReadResponse() {
  http::response_parser<http::string_body> parser;
  connection_->stream.expires_after(connection_->timeout);
  http::read(connection_->stream, connection_->buffer, parser);
  // Only status, body and keep-alive are filled here. The other header fields stay empty.
  HttpResult result;
  result.status = parser.get().result_int();
  result.body = parser.get().body();
  result.keepAlive = parser.get().keep_alive();
  return result;
}

}  // namespace rubo::testing
