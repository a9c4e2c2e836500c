// A blocking WebSocket client on loopback for the server tests. Every read
// gives up after a few seconds, so a missing message fails the test instead
// of hanging it; the handshake and writes are blocking.
#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <optional>
#include <string>

namespace cvl::testing {

class WsTestClient {
 public:
  // Throws when the server refuses the upgrade. `target` is the upgrade
  // request's path and query. `from`, when given, is the loopback address the
  // client connects from (127.x.y.z), so that tests can play several peers.
  explicit WsTestClient(std::uint16_t port, int read_timeout_ms = 5000, const std::string& target = "/",
                        const std::string& from = "")
      : ws_(io_), read_timeout_ms_(read_timeout_ms) {
    boost::asio::ip::tcp::endpoint ep(boost::asio::ip::make_address("127.0.0.1"), port);
    auto& socket = boost::beast::get_lowest_layer(ws_);
    if (!from.empty()) {
      socket.open(boost::asio::ip::tcp::v4());
      socket.bind(boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address(from), 0));
    }
    socket.connect(ep);
    ws_.control_callback([this](boost::beast::websocket::frame_type kind, boost::beast::string_view payload) {
      if (kind == boost::beast::websocket::frame_type::pong) last_pong_ = std::string(payload);
    });
    ws_.handshake("127.0.0.1:" + std::to_string(port), target);
  }

  void send(const std::string& text) {
    ws_.text(true);
    ws_.write(boost::asio::buffer(text));
  }

  // The next text message, or nullopt on a time-out, close or error. After a
  // time-out the connection is closed.
  std::optional<std::string> read() {
    boost::beast::flat_buffer buffer;
    std::optional<boost::beast::error_code> result;
    ws_.async_read(buffer, [&](boost::beast::error_code ec, std::size_t) { result = ec; });
    io_.restart();
    io_.run_for(std::chrono::milliseconds(read_timeout_ms_));
    if (!result) {
      drop();
      io_.restart();
      io_.run();
      last_error_ = boost::asio::error::timed_out;
      return std::nullopt;
    }
    if (*result) {
      last_error_ = *result;
      return std::nullopt;
    }
    return boost::beast::buffers_to_string(buffer.data());
  }

  void ping(const std::string& payload) { ws_.ping(boost::beast::websocket::ping_data(payload.c_str())); }

  void close() {
    boost::beast::error_code ec;
    ws_.close(boost::beast::websocket::close_code::normal, ec);
  }

  // Drops the TCP connection without a close frame.
  void drop() {
    boost::beast::error_code ec;
    ws_.next_layer().close(ec);
  }

  const std::optional<std::string>& last_pong() const { return last_pong_; }
  boost::beast::error_code last_error() const { return last_error_; }

 private:
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws_;
  int read_timeout_ms_;
  std::optional<std::string> last_pong_;
  boost::beast::error_code last_error_;
};

}  // namespace cvl::testing
