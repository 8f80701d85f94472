#pragma once

// What the middleware benchmarks that pair two SOME/IP stacks on loopback share: a free SD port,
// the network options of one stack with quick service discovery, and the first instance found.

#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio.hpp>

#include "ara/com/deployment.h"
#include "ara/com/transport/network_transport.h"

namespace bench {

inline std::uint16_t FreeUdpPort(const std::string& address) {
  boost::asio::io_context io;
  boost::asio::ip::udp::socket socket(io, {boost::asio::ip::make_address_v4(address), 0});
  return socket.local_endpoint().port();
}

// One stack on `unicast`, discovering on an SD group and port of the benchmark's own, quickly.
inline ara::com::transport::NetworkOptions LoopbackNetwork(const std::string& unicast, const std::string& sdGroup,
                                                           std::uint16_t sdPort, const std::string& interfaceName,
                                                           const ara::com::ServiceNetwork& service) {
  ara::com::transport::NetworkOptions options;
  options.config.unicast = unicast;
  options.config.sdMulticast = sdGroup;
  options.config.sdPort = sdPort;
  options.config.timings.initialDelayMax = std::chrono::milliseconds(5);
  options.config.timings.repetitionBaseDelay = std::chrono::milliseconds(10);
  options.config.timings.cyclicOfferDelay = std::chrono::milliseconds(500);
  options.config.services[interfaceName] = service;
  return options;
}

// Waits for the first instance of the proxy's service that is offered.
template <typename Proxy>
typename Proxy::HandleType FindFirst() {
  std::promise<typename Proxy::HandleType> found;
  std::once_flag once;
  auto search = Proxy::StartFindService(
      [&](std::vector<typename Proxy::HandleType> handles) {
        if (!handles.empty()) {
          std::call_once(once, [&] { found.set_value(handles.front()); });
        }
      },
      ara::com::InstanceIdentifier("*"));
  auto handle = found.get_future().get();
  search.Stop();
  return handle;
}

}  // namespace bench
