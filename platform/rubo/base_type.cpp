/*
 * Keeps an object's properties as one committed object graph under a recursive mutex, with a stack
 * of open transactions whose pending values shadow the committed ones until they are merged or
 * dropped. Each committed change takes a fresh value from one process-wide counter, which
 * GetRevision reads. Callbacks are copied out under their own mutex and called only after the
 * object's and the transaction's locks are released. BaseXObject adds identity, path, name and
 * specification under a separate mutex and keeps their text forms for rendering.
 */
#include "rubo/base_type.h"

#include <algorithm>
#include <optional>

#include "ara/rest/exception.h"
#include "rubo/detail/route_index.h"

namespace rubo {

namespace ogm = ara::rest::ogm;
using ara::rest::Pointer;

namespace {

// Moves the fields of source into target: an existing field gets the new value, a new one
// is appended.
void MergeInto(ogm::Object& target, ogm::Object& source) {
  // ReleaseValue moves each value out, so source is left with empty fields, which the final Clear
  // removes.
  for (const auto& field : source.GetFields()) {
    if (ogm::Field* existing = target.GetField(field->GetName())) {
      existing->SetValue(field->ReleaseValue());
    } else {
      target.Insert(field->GetName(), field->ReleaseValue());
    }
  }
  source.Clear();
}

// Revisions of every object come from one counter, so that no two states share one.
std::atomic<std::uint64_t> nextRevision{1};

}  // namespace

// Takes a counter value like NoteChange, so a new object never starts at a revision another object
// has shown.
BaseType::BaseType() : revision_(nextRevision.fetch_add(1, std::memory_order_relaxed)) {}
BaseType::~BaseType() = default;

void BaseType::RemoveField(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    committed_.Remove(name);
    NoteChange();
  }
  // The transaction is looked up after the object lock scope ends, so the object lock and the
  // transaction lock are not taken together here.
  if (const auto transaction = GetLatestActiveTransaction()) {
    std::lock_guard lock(transaction->mutex_);
    // A transaction without a pending object holds no values, so there is nothing to remove.
    if (transaction->pending_) {
      transaction->pending_->Remove(name);
    }
  }
}

bool BaseType::HasField(const std::string& name) const {
  {
    std::lock_guard lock(mutex_);
    if (committed_.HasField(name)) {
      return true;
    }
  }
  // The committed values are checked first; the transaction is asked only when they lack the name.
  const auto transaction = GetLatestActiveTransaction();
  return transaction && transaction->HasField(name);
}

void BaseType::AddFieldNode(const std::string& name, Pointer<ogm::Value> node) {
  if (const auto transaction = GetLatestActiveTransaction()) {
    transaction->AddFieldNode(name, std::move(node));
  } else {
    std::lock_guard lock(mutex_);
    // A second field of one name would corrupt the rendering; callers that race between
    // HasField and AddField get the existing one.
    if (!committed_.HasField(name)) {
      committed_.Insert(name, std::move(node));
      NoteChange();
    }
  }
  // Runs even when the name already existed and nothing was added.
  NotifyPostChange(name);
}

Pointer<ogm::Value> BaseType::GetFieldNode(const std::string& name, ogm::Kind kind) const {
  // The transaction's value wins only when it holds the name; otherwise the committed value is
  // read.
  if (const auto transaction = GetLatestActiveTransaction(); transaction && transaction->HasField(name)) {
    return transaction->GetFieldNode(name, kind);
  }
  std::lock_guard lock(mutex_);
  const ogm::Field* field = committed_.GetField(name);
  if (field == nullptr || !field->HasValue() || field->GetValue()->GetKind() != kind) {
    throw ara::rest::DataModelException::FieldDoesNotExist(name);
  }
  return field->GetValue()->Clone();
}

bool BaseType::SetScalarNode(const std::string& name, Pointer<ogm::Value> node, bool forceNotify) {
  // A veto ends the call before any lock is taken and before any notification.
  if (!PreChangeAllows(name, node.get())) {
    return false;
  }
  bool changed = false;
  if (const auto transaction = GetLatestActiveTransaction()) {
    std::lock_guard lock(transaction->mutex_);
    if (!transaction->pending_) {
      changed = false;
    } else if (!transaction->pending_->HasField(name)) {
      transaction->pending_->Insert(name, std::move(node));
      changed = true;
    } else {
      const auto current = transaction->GetFieldNode(name, node->GetKind());
      if (current->Equals(*node)) {
        changed = false;
      } else {
        transaction->pending_->GetField(name)->SetValue(std::move(node));
        changed = true;
      }
    }
  } else {
    // Throws when the property is missing or holds another kind, so a scalar of a different kind
    // is never written outside a transaction.
    const auto current = GetFieldNode(name, node->GetKind());  // throws for a missing property
    if (!current->Equals(*node)) {
      std::lock_guard lock(mutex_);
      ogm::Field* field = committed_.GetField(name);
      if (field == nullptr) {
        throw ara::rest::DataModelException::FieldDoesNotExist(name);
      }
      // Compared again under the lock, because GetFieldNode released it and another thread may
      // have written in between.
      if (!field->HasValue() || !field->GetValue()->Equals(*node)) {
        field->SetValue(std::move(node));
        NoteChange();
      }
      changed = true;
    }
  }
  // forceNotify makes the callback run even when the value was already equal.
  if (changed || forceNotify) {
    NotifyPostChange(name);
  }
  return changed;
}

bool BaseType::SetCompositeNode(const std::string& name, Pointer<ogm::Value> node) {
  if (!PreChangeAllows(name, node.get())) {
    return false;
  }
  bool changed = false;
  if (const auto transaction = GetLatestActiveTransaction()) {
    std::lock_guard lock(transaction->mutex_);
    if (!transaction->pending_) {
      changed = false;
    } else if (ogm::Field* field = transaction->pending_->GetField(name); field == nullptr) {
      transaction->pending_->Insert(name, std::move(node));
      changed = true;
    } else if (node && field->HasValue() && field->GetValue()->Equals(*node)) {
      changed = false;
    } else {
      field->SetValue(std::move(node));
      changed = true;
    }
  } else {
    std::lock_guard lock(mutex_);
    ogm::Field* field = committed_.GetField(name);
    if (field == nullptr) {
      throw ara::rest::DataModelException::FieldDoesNotExist(name);
    }
    if (node && field->HasValue() && field->GetValue()->Equals(*node)) {
      changed = false;
    } else {
      field->SetValue(std::move(node));
      NoteChange();
      changed = true;
    }
  }
  NotifyPostChange(name);
  return changed;
}

// Strictly later: a value dated at the same time as the one shown may still replace it, and a name
// never dated gives false.
bool BaseType::ShowsLaterValue(std::string_view name, ValueTime time) const {
  std::lock_guard lock(mutex_);
  const auto it =
      std::find_if(valueTimes_.begin(), valueTimes_.end(), [&](const auto& item) { return item.first == name; });
  return it != valueTimes_.end() && it->second > time;
}

void BaseType::NoteValueTime(std::string_view name, ValueTime time) {
  std::lock_guard lock(mutex_);
  const auto it =
      std::find_if(valueTimes_.begin(), valueTimes_.end(), [&](const auto& item) { return item.first == name; });
  if (it == valueTimes_.end()) {
    valueTimes_.emplace_back(std::string(name), time);
  } else {
    // Keeps the later time: with 5 stored, noting 3 leaves 5, and noting 7 makes it 7.
    it->second = std::max(it->second, time);
  }
}

ogm::Object BaseType::GetOGM() const {
  std::lock_guard lock(mutex_);
  return committed_;
}

Pointer<ogm::Object> BaseType::ToOGM() const {
  std::lock_guard lock(mutex_);
  return committed_.CloneObject();
}

std::shared_ptr<Transaction> BaseType::GetLatestActiveTransaction() const {
  std::lock_guard lock(mutex_);
  return transactions_.empty() ? nullptr : transactions_.back();
}

std::shared_ptr<Transaction> BaseType::BeginTransaction() {
  std::lock_guard lock(mutex_);
  std::weak_ptr<Transaction> parent;
  if (!transactions_.empty()) {
    parent = transactions_.back();
  }
  // The parent is held weakly, so an ended parent is not kept alive by its children.
  auto transaction = std::make_shared<Transaction>(parent);
  transactions_.push_back(transaction);
  return transaction;
}

bool BaseType::CommitTransaction(const std::shared_ptr<Transaction>& transaction) {
  UpdateLock none;
  return CommitTransaction(transaction, none);
}

bool BaseType::CommitTransaction(const std::shared_ptr<Transaction>& transaction, UpdateLock& update) {
  // A callback runs with the caller's update lock let go, and the lock is taken again after it.
  const auto outsideUpdate = [&update](auto&& call) {
    const bool held = update.owns_lock();
    if (held) {
      update.unlock();
    }
    const auto result = call();
    if (held) {
      update.lock();
    }
    return result;
  };
  {
    std::lock_guard lock(mutex_);
    // Checked before the pre-commit callback, so the callback never runs for a transaction that is
    // not open here.
    if (std::find(transactions_.begin(), transactions_.end(), transaction) == transactions_.end()) {
      return false;
    }
  }
  if (const auto preCommit = GetPreTransactionCommitCallback();
      preCommit && !outsideUpdate([&] { return preCommit(shared_from_this(), *transaction); })) {
    // A refusal ends this transaction and every one nested in it; their values are lost.
    DropTransaction(transaction);
    return false;
  }
  {
    std::lock_guard lock(mutex_);
    // Looked up again because the callback ran unlocked and another thread may have ended the
    // transaction meanwhile.
    const auto it = std::find(transactions_.begin(), transactions_.end(), transaction);
    if (it == transactions_.end()) {
      return false;
    }
    // Transactions nested in this one end with it.
    transactions_.erase(it, transactions_.end());
    std::lock_guard transactionLock(transaction->mutex_);
    if (transaction->pending_) {
      const auto parent = transaction->parent_.lock();
      // The parent counts as open only when it is still in the list after the erase; otherwise the
      // values go straight to the committed properties.
      const bool parentOpen =
          parent && std::find(transactions_.begin(), transactions_.end(), parent) != transactions_.end();
      if (parentOpen) {
        std::lock_guard parentLock(parent->mutex_);
        if (parent->pending_) {
          MergeInto(*parent->pending_, *transaction->pending_);
        }
      } else {
        MergeInto(committed_, *transaction->pending_);
        // Only a merge into the committed properties moves the revision; a merge into a parent
        // leaves it, since nothing committed changed.
        NoteChange();
      }
    }
  }
  // Runs after every successful commit, also when the transaction had no pending values.
  if (const auto postCommit = GetPostTransactionCommitCallback()) {
    outsideUpdate([&] {
      postCommit(shared_from_this());
      return true;
    });
  }
  return true;
}

void BaseType::DropTransaction(const std::shared_ptr<Transaction>& transaction) {
  std::lock_guard lock(mutex_);
  const auto it = std::find(transactions_.begin(), transactions_.end(), transaction);
  transactions_.erase(it, transactions_.end());
}

void BaseType::SetPrePropertyChangeCallback(PrePropertyChangeCallback callback) {
  std::lock_guard lock(callbackMutex_);
  prePropertyChange_ = std::move(callback);
}
void BaseType::SetPostPropertyChangeCallback(PostPropertyChangeCallback callback) {
  std::lock_guard lock(callbackMutex_);
  postPropertyChange_ = std::move(callback);
}
BaseType::PrePropertyChangeCallback BaseType::GetPrePropertyChangeCallback() const {
  std::lock_guard lock(callbackMutex_);
  return prePropertyChange_;
}
BaseType::PostPropertyChangeCallback BaseType::GetPostPropertyChangeCallback() const {
  std::lock_guard lock(callbackMutex_);
  return postPropertyChange_;
}
void BaseType::SetPreTransactionCommitCallback(PreTransactionCommitCallback callback) {
  std::lock_guard lock(callbackMutex_);
  preTransactionCommit_ = std::move(callback);
}
void BaseType::SetPostTransactionCommitCallback(PostTransactionCommitCallback callback) {
  std::lock_guard lock(callbackMutex_);
  postTransactionCommit_ = std::move(callback);
}
BaseType::PreTransactionCommitCallback BaseType::GetPreTransactionCommitCallback() const {
  std::lock_guard lock(callbackMutex_);
  return preTransactionCommit_;
}
BaseType::PostTransactionCommitCallback BaseType::GetPostTransactionCommitCallback() const {
  std::lock_guard lock(callbackMutex_);
  return postTransactionCommit_;
}

// The callback is consulted only for names that are committed; a property that exists only in a
// transaction is never vetoed.
bool BaseType::PreChangeAllows(const std::string& name, const ogm::Value* proposed) {
  const auto callback = GetPrePropertyChangeCallback();
  if (!callback) {
    return true;
  }
  std::optional<ogm::Field> copy;
  {
    std::lock_guard lock(mutex_);
    if (!committed_.HasField(name)) {
      return true;
    }
    // The proposed value is copied under the lock, and the callback is called after the lock is
    // released, so it may use this object.
    copy.emplace(name, proposed != nullptr ? proposed->Clone() : nullptr);
  }
  return callback(shared_from_this(), *copy);
}

void BaseType::NoteChange() noexcept {
  // A fresh counter value rather than an increment, so no two states of any objects share a
  // revision; the release store pairs with GetRevision's acquire load.
  revision_.store(nextRevision.fetch_add(1, std::memory_order_relaxed), std::memory_order_release);
}

void BaseType::NotifyPostChange(const std::string& name) {
  // The callback is copied out under callbackMutex_ and called after that lock is released, so it
  // may replace callbacks itself.
  if (const auto callback = GetPostPropertyChangeCallback()) {
    callback(shared_from_this(), name);
  }
}

// --- BaseXObject ---

BaseXObject::BaseXObject(const ara::rest::Uuid& uuid, const ara::rest::Uri& uri, std::string name)
    : uuid_(uuid), uuidText_(uuid.ToString()), uri_(uri), uriText_(uri.ToString(false)), name_(std::move(name)) {}

BaseXObject::~BaseXObject() = default;

ara::rest::Uuid BaseXObject::GetUuid() const {
  std::lock_guard lock(identityMutex_);
  return uuid_;
}
void BaseXObject::SetUuid(const ara::rest::Uuid& uuid) {
  // The text form is built before the lock is taken, keeping the identity lock short.
  auto text = uuid.ToString();
  std::lock_guard lock(identityMutex_);
  uuid_ = uuid;
  uuidText_ = std::move(text);
  NoteChange();
}
ara::rest::Uri BaseXObject::GetUri() const {
  std::lock_guard lock(identityMutex_);
  return uri_;
}
void BaseXObject::SetUri(const ara::rest::Uri& uri) {
  auto text = uri.ToString(false);
  {
    std::lock_guard lock(identityMutex_);
    uri_ = uri;
    uriText_ = std::move(text);
    NoteChange();
  }
  // Called after the identity lock is released.
  detail::NoteTreeChange();  // routing follows the new path
}
std::string BaseXObject::GetName() const {
  std::lock_guard lock(identityMutex_);
  return name_;
}
void BaseXObject::SetName(std::string name) {
  std::lock_guard lock(identityMutex_);
  name_ = std::move(name);
  NoteChange();
}
bool BaseXObject::HasUri(std::string_view uriText) const {
  std::lock_guard lock(identityMutex_);
  return uriText_ == uriText;
}
void BaseXObject::SetSpec(Pointer<ogm::Object> spec) {
  std::lock_guard lock(identityMutex_);
  spec_ = std::move(spec);
}
Pointer<ogm::Object> BaseXObject::GetSpec() const {
  std::lock_guard lock(identityMutex_);
  // A copy, so a caller cannot alter the stored specification.
  return spec_ ? spec_->CloneObject() : nullptr;
}

}  // namespace rubo
