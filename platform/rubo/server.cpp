/*
 * Owns the HTTP transport of a REST tree and ties its lifetime to the process's liveness report.
 * Start loads the configuration, builds and starts a detail::HttpServer, and publishes it in http_
 * under lifecycleMutex_. Stop marks the part not ready before the transport is stopped. Every
 * state query and the heartbeat callback read http_ under that same lock. Name, UUID and URI
 * lookups search only the direct children.
 */
#include "rubo/server.h"

#include "rubo/detail/config.h"
#include "rubo/detail/http_connection.h"
#include "rubo/detail/http_server.h"
#include "rubo/detail/logger.h"
#include "seam/liveness.h"

namespace rubo {

Server::Server(std::string serverName, std::string configPath)
    : ServerXObject(ara::rest::Uuid{}, ara::rest::Uri::Builder("/").ToUri(), serverName),
      serverName_(std::move(serverName)),
      configPath_(std::move(configPath)),
      liveness_(std::make_unique<platform::seam::LivenessRegistration>(platform::seam::LivePart::kRestServer,
                                                                       [this](std::function<void()> answered) {
                                                                         // The lock keeps the heartbeat from racing a Start
                                                                         // or Stop that replaces http_; with no transport the
                                                                         // heartbeat is dropped and `answered` never runs.
                                                                         std::lock_guard lock(lifecycleMutex_);
                                                                         if (http_) {
                                                                           http_->PostHeartbeat(std::move(answered));
                                                                         }
                                                                       })) {}

Server::~Server() {
  // Joins the transport's threads while every member is still alive.
  Stop(true);
}

void Server::Start(bool wait) {
  detail::HttpServer* started = nullptr;
  {
    std::lock_guard lock(lifecycleMutex_);
    // A running transport means the server already serves; one left stopping by Stop(false) is
    // finished and replaced.
    if (http_ && !http_->IsStopping()) {
      return;
    }
    if (http_) {
      http_->Stop(true);
      http_.reset();
    }
    // Built in a local, so http_ stays empty when loading, binding or starting throws.
    std::unique_ptr<detail::HttpServer> http;
    try {
      const std::string path = detail::ConfigPathFor(configPath_);
      auto config = detail::LoadConfig(path);
      http = std::make_unique<detail::HttpServer>(*this, config);
      http->Start();
    } catch (const std::exception& e) {
      liveness_->SetReady(false, std::string("failed to start: ") + e.what());
      throw;
    }
    // Tests and the entry point learn an ephemeral port from this line: its text is fixed.
    detail::FrameworkLogger().LogInfo() << "Serving HTTP on " << http->Address() << " port " << http->Port();
    // Published only after Start succeeded, so a port of 0 in the configuration is reported as the
    // bound ephemeral port.
    http_ = std::move(http);
    started = http_.get();
    liveness_->SetReady(true);
  }
  // Waits outside the lock, so Stop and heartbeats from other threads can still take it.
  if (wait) {
    started->WaitUntilStopped();
  }
}

void Server::Stop(bool wait) {
  std::lock_guard lock(lifecycleMutex_);
  if (!http_) {
    return;
  }
  // Not ready before stopping, so the registry posts no further heartbeats to this part.
  liveness_->SetReady(false, "stopped");
  http_->Stop(wait);
  // With wait false http_ stays held while stopping: IsServing and GetPort then report not
  // serving, and the next Start finishes the stop.
  if (wait) {
    http_.reset();
    detail::FrameworkLogger().LogInfo() << "[Rubo] Server " << serverName_ << " stopped";
  }
}

void Server::NoteStopSignal() noexcept {
  detail::NoteStopSignal();
}

bool Server::IsServing() const {
  std::lock_guard lock(lifecycleMutex_);
  return http_ && !http_->IsStopping();
}

std::uint16_t Server::GetPort() const {
  std::lock_guard lock(lifecycleMutex_);
  return http_ && !http_->IsStopping() ? http_->Port() : 0;
}

std::shared_ptr<BaseXObject> Server::FindByUuidRecursive(const std::string& uuid) const {
  return FindChildByUuid(uuid);
}

std::shared_ptr<BaseXObject> Server::FindByUriRecursive(const std::string& uri) const {
  return FindChildByUri(uri);
}

std::shared_ptr<BaseXObject> Server::FindByNameRecursive(const std::string& name) const {
  return FindChildByName(name);
}

}  // namespace rubo
