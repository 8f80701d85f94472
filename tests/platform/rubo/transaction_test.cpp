/*
 * Tests transactions on a server element. Writes made while a transaction is open stay pending in
 * it and reach the element's object graph only on commit. A drop, or a pre-commit callback that
 * refuses, discards them. Transactions begun while another is active nest: the newest takes
 * writes, reads through to its parent, and commits into it. A commit given the held update lock
 * lets it go around its callbacks and holds it again on return.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

#include "ara/rest/allocator.h"
#include "ara/rest/exception.h"
#include "rubo/server_xobject.h"

namespace {

namespace ogm = ara::rest::ogm;

// Each call builds a separate element with a fresh v4 identifier, an empty URI and the name E, so
// no test shares state with another.
std::shared_ptr<rubo::ServerElement> MakeElement() {
  return ara::rest::MakeSharedPointer<rubo::ServerElement>(ara::rest::Uuid::MakeV4(), ara::rest::Uri{}, "E");
}

TEST(TransactionTest, CommitAppliesPendingValuesInOrder) {
  auto object = MakeElement();
  object->AddField<ogm::String>("a");
  object->SetFieldValue<ogm::String>("a", "old", false);
  EXPECT_EQ(object->GetLatestActiveTransaction(), nullptr);

  const auto transaction = object->BeginTransaction();
  EXPECT_EQ(object->GetLatestActiveTransaction(), transaction);
  object->SetFieldValue<ogm::String>("a", "new", false);
  object->AddField<ogm::Int>("b");
  object->SetFieldValue<ogm::Int>("b", 5, false);
  // Size stays 1 because the new value of a and the field b wait in the transaction, not in the
  // graph.
  EXPECT_EQ(object->GetOGM().Size(), 1u);

  int commits = 0;
  object->SetPostTransactionCommitCallback([&](std::shared_ptr<rubo::BaseType>) { ++commits; });
  EXPECT_TRUE(object->CommitTransaction(transaction));
  EXPECT_EQ(commits, 1);
  EXPECT_EQ(object->GetLatestActiveTransaction(), nullptr);
  const auto graph = object->GetOGM();
  ASSERT_EQ(graph.Size(), 2u);
  EXPECT_EQ(ogm::Get<ogm::String>(graph, "a").GetValue(), "new");
  EXPECT_EQ(ogm::Get<ogm::Int>(graph, "b").GetValue(), 5);
  // An ended transaction cannot be committed again, so this second commit returns false.
  EXPECT_FALSE(object->CommitTransaction(transaction));  // ended
}

TEST(TransactionTest, DropAndRefusedCommitDiscardValues) {
  auto object = MakeElement();
  auto dropped = object->BeginTransaction();
  object->SetFieldValue<ogm::Bool>("x", true, false);
  object->DropTransaction(dropped);
  EXPECT_FALSE(object->HasField("x"));

  // A pre-commit callback that returns false refuses the commit, yet the transaction still ends
  // and its pending value is dropped.
  object->SetPreTransactionCommitCallback(
      [](std::shared_ptr<rubo::BaseType>, const rubo::Transaction&) { return false; });
  auto refused = object->BeginTransaction();
  object->SetFieldValue<ogm::Bool>("x", true, false);
  EXPECT_FALSE(object->CommitTransaction(refused));
  EXPECT_FALSE(object->HasField("x"));
  EXPECT_EQ(object->GetLatestActiveTransaction(), nullptr);
}

// A read of the object on another thread.
std::future<std::size_t> ReadElsewhere(const std::shared_ptr<rubo::ServerElement>& object) {
  // The future becomes ready only once GetOGM can run, so a timed wait shows whether another
  // thread holds the object's lock.
  return std::async(std::launch::async, [object] { return object->GetOGM().Size(); });
}

TEST(TransactionTest, CommitUnderTheUpdateLockRunsItsCallbacksWithoutIt) {
  constexpr auto kBound = std::chrono::seconds(20);
  auto object = MakeElement();
  std::vector<bool> readable;
  // kBound turns a deadlock into a recorded false instead of a hung test.
  const auto check = [&] { readable.push_back(ReadElsewhere(object).wait_for(kBound) == std::future_status::ready); };
  object->SetPreTransactionCommitCallback([&](std::shared_ptr<rubo::BaseType>, const rubo::Transaction&) {
    check();
    return true;
  });
  object->SetPostTransactionCommitCallback([&](std::shared_ptr<rubo::BaseType>) { check(); });
  auto update = object->LockForUpdate();
  const auto transaction = object->BeginTransaction();
  object->SetFieldValue<ogm::Bool>("x", true, false);
  auto heldOff = ReadElsewhere(object);  // waits while the update lock is held
  EXPECT_EQ(heldOff.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // Both callbacks must find the object readable, so the commit releases the update lock around
  // them; owns_lock is still true afterwards.
  EXPECT_TRUE(object->CommitTransaction(transaction, update));
  EXPECT_TRUE(update.owns_lock());
  update.unlock();
  EXPECT_EQ(heldOff.wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(readable, (std::vector<bool>{true, true}));
  EXPECT_TRUE(object->GetFieldValue<ogm::Bool>("x"));
}

TEST(TransactionTest, NestedTransactionReadsThroughAndCommitsIntoItsParent) {
  auto object = MakeElement();
  auto outer = object->BeginTransaction();
  object->SetFieldValue<ogm::String>("s", "outer", false);
  auto inner = object->BeginTransaction();
  // With outer still active, a second BeginTransaction nests, making inner the latest and outer
  // its parent.
  EXPECT_EQ(inner->GetParent(), outer);
  EXPECT_TRUE(inner->HasField("s"));
  EXPECT_EQ(inner->GetFieldValue<ogm::String>("s"), "outer");
  EXPECT_THROW(inner->GetFieldValue<ogm::Int>("s"), ara::rest::DataModelException);
  // Writes go to the newest transaction, so outer keeps its value until inner commits.
  object->SetFieldValue<ogm::String>("s", "inner", false);
  EXPECT_EQ(outer->GetFieldValue<ogm::String>("s"), "outer");
  EXPECT_TRUE(object->CommitTransaction(inner));
  EXPECT_EQ(object->GetLatestActiveTransaction(), outer);
  EXPECT_EQ(outer->GetFieldValue<ogm::String>("s"), "inner");
  // Committing inner put s into outer only; the graph gets it when outer commits.
  EXPECT_FALSE(object->GetOGM().HasField("s"));
  EXPECT_TRUE(object->CommitTransaction(outer));
  EXPECT_EQ(object->GetFieldValue<ogm::String>("s"), "inner");
}

TEST(TransactionTest, TransactionWithoutPendingValuesTakesNothing) {
  // With false as its second argument the transaction holds no pending values, so AddField takes
  // nothing and a read throws.
  rubo::Transaction transaction({}, false);
  transaction.AddField<ogm::Int>("x");
  EXPECT_FALSE(transaction.HasField("x"));
  EXPECT_FALSE(transaction.HasPendingValues());
  EXPECT_THROW(transaction.GetFieldValue<ogm::Int>("x"), ara::rest::DataModelException);
}

}  // namespace
