#include "rubo/detail/worker_pool.h"

#include <algorithm>
#include <exception>

#include "rubo/detail/logger.h"

namespace rubo::detail {

namespace {

void RunGuarded(std::function<void()>& task) noexcept {
  try {
    task();
  } catch (const std::exception& e) {
    RequestLog::Error(std::string("[Rubo] Request task failed: ") + e.what());
  } catch (...) {
    RequestLog::Error("[Rubo] Request task failed: unknown exception");
  }
}

}  // namespace

WorkerPool::WorkerPool(std::size_t maxThreads, std::chrono::milliseconds idleTimeout)
    : maxThreads_(maxThreads == 0 ? 1 : maxThreads), idleTimeout_(idleTimeout) {}

WorkerPool::~WorkerPool() {
  Stop();
}

bool WorkerPool::Submit(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (stopping_) {
    return false;
  }
  JoinFinished();
  queue_.push_back(std::move(task));
  if (queue_.size() > idle_ && threads_.size() < maxThreads_) {
    std::thread thread([this] { Work(); });
    const auto id = thread.get_id();
    threads_.emplace(id, std::move(thread));
  }
  wake_.notify_one();
  return true;
}

void WorkerPool::Stop() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (auto& [id, thread] : threads_) {
      threads.push_back(std::move(thread));
    }
    threads_.clear();
    for (auto& thread : finished_) {
      threads.push_back(std::move(thread));
    }
    finished_.clear();
  }
  wake_.notify_all();
  for (auto& thread : threads) {
    thread.join();
  }
}

std::size_t WorkerPool::ThreadCount() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

void WorkerPool::JoinFinished() {
  // These threads have left Work (they only still return); joining them is immediate.
  for (auto& thread : finished_) {
    thread.join();
  }
  finished_.clear();
}

void WorkerPool::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    const bool woken = wake_.wait_for(lock, idleTimeout_, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    if (queue_.empty()) {
      if (stopping_) {
        return;  // Stop joins this thread
      }
      if (!woken) {
        // Idle for the whole timeout: end, and let the next Submit or Stop join this thread.
        const auto self = threads_.find(std::this_thread::get_id());
        if (self != threads_.end()) {
          finished_.push_back(std::move(self->second));
          threads_.erase(self);
        }
        return;
      }
      continue;
    }
    auto task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    RunGuarded(task);
    task = nullptr;  // what it holds is released outside the lock
    lock.lock();
  }
}

SerialByKey::Outcome SerialByKey::Run(const void* key, std::function<void()> task, std::size_t maxWaiting,
                                      Ticket* ticket) {
  std::function<void()> refused;  // destroyed outside the lock: it may hold the last reference to its owner
  std::lock_guard lock(mutex_);
  const Ticket issued = nextTicket_++;
  if (ticket != nullptr) {
    *ticket = issued;
  }
  const auto [it, fresh] = keys_.try_emplace(key);
  Key& state = it->second;
  if (!fresh) {
    // The key's first task (running, or next to run) does not wait behind another.
    const std::size_t behindFirst = state.waiting.size() + (state.running ? 1 : 0) - 1;
    if (behindFirst >= maxWaiting) {
      return Outcome::kFull;
    }
    state.waiting.push_back(Waiting{issued, std::move(task)});
    return Outcome::kQueued;
  }
  state.waiting.push_back(Waiting{issued, std::move(task)});
  state.fresh = true;
  if (!Ready(key, state)) {
    refused = std::move(state.waiting.front().task);
    keys_.erase(it);
    return Outcome::kStopped;
  }
  return Outcome::kQueued;
}

bool SerialByKey::Cancel(const void* key, Ticket ticket) {
  std::function<void()> cancelled;  // destroyed outside the lock: it may hold the last reference to its owner
  {
    std::lock_guard lock(mutex_);
    const auto it = keys_.find(key);
    if (it == keys_.end()) {
      return false;
    }
    auto& waiting = it->second.waiting;
    const auto found =
        std::find_if(waiting.begin(), waiting.end(), [ticket](const Waiting& w) { return w.ticket == ticket; });
    if (found == waiting.end()) {
      return false;
    }
    cancelled = std::move(found->task);
    waiting.erase(found);
    if (waiting.empty() && !it->second.running) {
      // Nothing left to wait for a worker: the pump that was asked for finds no key of it.
      auto& queue = it->second.fresh ? fresh_ : again_;
      if (const auto queued = std::find(queue.begin(), queue.end(), key); queued != queue.end()) {
        queue.erase(queued);
      }
      keys_.erase(it);
    }
  }
  return true;
}

bool SerialByKey::Ready(const void* key, Key& state) {
  auto& queue = state.fresh ? fresh_ : again_;
  queue.push_back(key);
  // Each key waiting for a worker asks the pool for one; the worker that comes takes whichever
  // key's turn it is then.
  if (pool_.Submit([this] { Pump(); })) {
    return true;
  }
  queue.pop_back();
  return false;
}

const void* SerialByKey::NextKey() {
  const bool takeFresh = !fresh_.empty() && (again_.empty() || !lastFresh_);
  if (!takeFresh && again_.empty()) {
    return nullptr;  // its keys' tasks were taken back meanwhile
  }
  // A fresh key passes the returning ones at most once in a row: it goes first whenever the last
  // turn went to a returning key.
  lastFresh_ = takeFresh && !again_.empty();
  auto& queue = takeFresh ? fresh_ : again_;
  const void* key = queue.front();
  queue.pop_front();
  return key;
}

void SerialByKey::Pump() {
  const void* key = nullptr;
  std::function<void()> task;
  {
    std::lock_guard lock(mutex_);
    key = NextKey();
    if (key == nullptr) {
      return;
    }
    Key& state = keys_.at(key);
    task = std::move(state.waiting.front().task);
    state.waiting.pop_front();
    state.running = true;
    state.fresh = false;
  }
  for (;;) {
    RunGuarded(task);
    task = nullptr;  // what it holds is released outside the lock
    std::lock_guard lock(mutex_);
    const auto it = keys_.find(key);
    Key& state = it->second;
    state.running = false;
    if (state.waiting.empty()) {
      keys_.erase(it);
      return;
    }
    if (Ready(key, state)) {
      return;
    }
    // The pool stops and takes no more work: the key's tasks run here, as the pool runs what
    // it holds when it stops.
    task = std::move(state.waiting.front().task);
    state.waiting.pop_front();
    state.running = true;
  }
}

}  // namespace rubo::detail
