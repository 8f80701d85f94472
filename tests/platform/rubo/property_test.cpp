/*
 * Checks how a ServerElement's properties behave when they are written, added, removed and timed.
 * The table test builds a fresh element for each row and runs its setup. It then attaches a
 * counting post-change callback and runs the row's action. Finally it compares the returned bool
 * and the count with the row, and runs the optional check. The other tests cover default values
 * and order, the pre-change veto, callbacks running while another thread reads the object,
 * elements not owned by a shared pointer, and per-name value times.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <string>
#include <vector>

#include "ara/rest/allocator.h"
#include "ara/rest/exception.h"
#include "rubo/server_xobject.h"

namespace {

namespace ogm = ara::rest::ogm;
using rubo::BaseType;

// The element is built through MakeSharedPointer because the callbacks receive a shared pointer to
// the object. The last callback test shows that an element without such an owner throws
// std::bad_weak_ptr once a callback fires.
std::shared_ptr<rubo::ServerElement> MakeElement() {
  return ara::rest::MakeSharedPointer<rubo::ServerElement>(ara::rest::Uuid::MakeV4(),
                                                           ara::rest::Uri::Builder("/s/c/e").ToUri(), "E");
}

// Two calls with the same name and value give equal objects, which the object-valued rows use to
// test equality-based change detection.
ara::rest::Pointer<ogm::Object> ObjectWith(const std::string& name, std::int64_t value) {
  auto object = ogm::Object::Make();
  object->Insert(name, ogm::Int::Make(value));
  return object;
}

struct PropertyCase {
  const char* name;
  std::function<void(BaseType&)> setup;  // before the callbacks are counted
  std::function<bool(BaseType&)> act;
  // The value act must return: for most rows, whether SetFieldValue reported a change.
  bool expectedResult;
  // Counts only post-change callbacks fired during act, because the callback is attached after
  // setup.
  int expectedNotifications;
  std::function<void(BaseType&)> check;
};

// The rules of property writes, one row per edge.
TEST(PropertyTest, SetFieldValueTable) {
  const std::vector<PropertyCase> cases = {
      {"same value: no change, no notification",
       [](BaseType& o) {
         o.AddField<ogm::String>("type");
         // The setup write would notify too, but nothing is counting yet, so only the second "off"
         // write is measured.
         o.SetFieldValue<ogm::String>("type", "off", false);
       },
       [](BaseType& o) { return o.SetFieldValue<ogm::String>("type", "off", false); }, false, 0,
       [](BaseType& o) { EXPECT_EQ(o.GetFieldValue<ogm::String>("type"), "off"); }},
      {"same value with forceNotify: no change, notified",
       [](BaseType& o) {
         o.AddField<ogm::String>("type");
         o.SetFieldValue<ogm::String>("type", "off", false);
       },
       [](BaseType& o) { return o.SetFieldValue<ogm::String>("type", "off", true); }, false, 1, nullptr},
      {"new value: changed, notified", [](BaseType& o) { o.AddField<ogm::Int>("currentValue"); },
       [](BaseType& o) { return o.SetFieldValue<ogm::Int>("currentValue", 42, false); }, true, 1,
       [](BaseType& o) { EXPECT_EQ(o.GetFieldValue<ogm::Int>("currentValue"), 42); }},
      {"Int 0 right after AddField: the default, no change", [](BaseType& o) { o.AddField<ogm::Int>("currentValue"); },
       [](BaseType& o) { return o.SetFieldValue<ogm::Int>("currentValue", 0, false); }, false, 0, nullptr},
      {"exact string compare: Off is not off",
       [](BaseType& o) {
         o.AddField<ogm::String>("s");
         o.SetFieldValue<ogm::String>("s", "off", false);
       },
       [](BaseType& o) { return o.SetFieldValue<ogm::String>("s", "Off", false); }, true, 1,
       [](BaseType& o) { EXPECT_EQ(o.GetFieldValue<ogm::String>("s"), "Off"); }},
      {"NaN always counts as a change",
       [](BaseType& o) {
         o.AddField<ogm::Real>("r");
         // NaN never compares equal to itself, so writing NaN over NaN is reported as a change and
         // notifies.
         o.SetFieldValue<ogm::Real>("r", std::numeric_limits<long double>::quiet_NaN(), false);
       },
       [](BaseType& o) {
         return o.SetFieldValue<ogm::Real>("r", std::numeric_limits<long double>::quiet_NaN(), false);
       },
       true, 1, nullptr},
      {"missing property outside a transaction: read failure, nothing changes", nullptr,
       [](BaseType& o) {
         // Outside a transaction a missing field is an error. The row returns false on the
         // expected exception; if nothing is thrown, it returns true, so both the ADD_FAILURE and
         // the result comparison flag it.
         try {
           o.SetFieldValue<ogm::Bool>("absent", true, true);
         } catch (const ara::rest::DataModelException& e) {
           EXPECT_STREQ(e.what(), "Field 'absent' does not exist");
           return false;
         }
         ADD_FAILURE() << "no exception";
         return true;
       },
       false, 0, [](BaseType& o) { EXPECT_FALSE(o.HasField("absent")); }},
      {"property of another kind: read failure", [](BaseType& o) { o.AddField<ogm::String>("k"); },
       [](BaseType& o) {
         // Writing an Int into a String field throws rather than converting.
         EXPECT_THROW(o.SetFieldValue<ogm::Int>("k", 1, false), ara::rest::DataModelException);
         return false;
       },
       false, 0, nullptr},
      {"missing property inside a transaction: added there, changed even for the default",
       [](BaseType& o) { o.BeginTransaction(); },
       [](BaseType& o) { return o.SetFieldValue<ogm::Bool>("flag", false, false); }, true, 1,
       [](BaseType& o) {
         // Inside a transaction, writing a missing field creates it, and the write counts as a
         // change even though false equals the Bool default.
         EXPECT_TRUE(o.HasField("flag"));
         EXPECT_FALSE(o.GetFieldValue<ogm::Bool>("flag"));
         // GetOGM shows only committed state, so the field created in the open transaction is
         // absent there.
         EXPECT_FALSE(o.GetOGM().HasField("flag"));
       }},
      {"pending value hides the committed one; GetOGM shows the committed one",
       [](BaseType& o) {
         o.AddField<ogm::String>("s");
         o.SetFieldValue<ogm::String>("s", "committed", false);
         o.BeginTransaction();
       },
       [](BaseType& o) { return o.SetFieldValue<ogm::String>("s", "pending", false); }, true, 1,
       [](BaseType& o) {
         EXPECT_EQ(o.GetFieldValue<ogm::String>("s"), "pending");
         EXPECT_EQ(ogm::Get<ogm::String>(o.GetOGM(), "s").GetValue(), "committed");
       }},
      {"object-valued set to an equal object: no change but notified",
       [](BaseType& o) {
         o.AddField<ogm::Object>("link");
         // The pointer overload takes no forceNotify argument. The row below expects it to notify
         // even when the new object equals the old one, while returning false.
         o.SetFieldValue<ogm::Field, ogm::Object>("link", ObjectWith("v", 1));
       },
       [](BaseType& o) { return o.SetFieldValue<ogm::Field, ogm::Object>("link", ObjectWith("v", 1)); }, false, 1,
       nullptr},
      {"object-valued set to another object: changed",
       [](BaseType& o) {
         o.AddField<ogm::Object>("link");
         o.SetFieldValue<ogm::Field, ogm::Object>("link", ObjectWith("v", 1));
       },
       [](BaseType& o) { return o.SetFieldValue<ogm::Field, ogm::Object>("link", ObjectWith("v", 2)); }, true, 1,
       [](BaseType& o) { EXPECT_EQ(ogm::Get<ogm::Object>(o.GetOGM(), "link"), *ObjectWith("v", 2)); }},
      {"object-valued set to nothing: value cleared, field kept",
       [](BaseType& o) {
         o.AddField<ogm::Object>("link");
         o.SetFieldValue<ogm::Field, ogm::Object>("link", ObjectWith("v", 1));
       },
       [](BaseType& o) { return o.SetFieldValue<ogm::Field, ogm::Object>("link", nullptr); }, true, 1,
       [](BaseType& o) {
         ASSERT_TRUE(o.HasField("link"));
         // Setting nullptr empties the field's value but keeps the field in the graph.
         EXPECT_FALSE(o.GetOGM().GetField("link")->HasValue());
       }},
      {"array-valued set", [](BaseType& o) { o.AddField<ogm::Array>("list"); },
       [](BaseType& o) {
         auto array = ogm::Array::Make();
         array->Append(ogm::String::Make("off"));
         return o.SetFieldValue<ogm::Field, ogm::Array>("list", std::move(array));
       },
       true, 1, [](BaseType& o) { EXPECT_EQ(ogm::Get<ogm::Array>(o.GetOGM(), "list").Size(), 1u); }},
      {"AddField of a name that exists adds nothing",
       [](BaseType& o) {
         o.AddField<ogm::String>("type");
         o.SetFieldValue<ogm::String>("type", "kept", false);
       },
       [](BaseType& o) {
         // Adding an existing name keeps its value and its single entry. The row still expects one
         // post-change notification during this call.
         o.AddField<ogm::String>("type");
         return false;
       },
       false, 1,
       [](BaseType& o) {
         EXPECT_EQ(o.GetOGM().Size(), 1u);
         EXPECT_EQ(o.GetFieldValue<ogm::String>("type"), "kept");
       }},
  };

  for (const auto& c : cases) {
    // Labels every failure inside the loop with the row's name.
    SCOPED_TRACE(c.name);
    // Each row gets its own element, so no field, transaction or callback carries over between
    // rows.
    auto object = MakeElement();
    if (c.setup) {
      c.setup(*object);
    }
    int notifications = 0;
    // The counter is captured by reference and lives for this iteration, the same as the element
    // holding the callback.
    object->SetPostPropertyChangeCallback([&](std::shared_ptr<BaseType>, const std::string&) { ++notifications; });
    EXPECT_EQ(c.act(*object), c.expectedResult);
    EXPECT_EQ(notifications, c.expectedNotifications);
    if (c.check) {
      c.check(*object);
    }
  }
}

TEST(PropertyTest, AddedPropertiesHoldTheirKindsDefault) {
  auto object = MakeElement();
  object->AddField<ogm::String>("s");
  object->AddField<ogm::Int>("i");
  object->AddField<ogm::Real>("r");
  object->AddField<ogm::Bool>("b");
  object->AddField<ogm::Array>("a");
  object->AddField<ogm::Object>("o");
  EXPECT_EQ(object->GetFieldValue<ogm::String>("s"), "");
  EXPECT_EQ(object->GetFieldValue<ogm::Int>("i"), 0);
  // Real values are long double, hence the 0.0L literal.
  EXPECT_EQ(object->GetFieldValue<ogm::Real>("r"), 0.0L);
  EXPECT_FALSE(object->GetFieldValue<ogm::Bool>("b"));
  const auto graph = object->GetOGM();
  EXPECT_TRUE(ogm::Get<ogm::Array>(graph, "a").IsEmpty());
  EXPECT_TRUE(ogm::Get<ogm::Object>(graph, "o").IsEmpty());
  // Properties keep the order in which they were added.
  std::vector<std::string> names;
  // Field order in the graph follows the order of the AddField calls, not the names.
  for (const auto& field : graph.GetFields()) {
    names.push_back(field->GetName());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"s", "i", "r", "b", "a", "o"}));
  object->RemoveField("i");
  EXPECT_FALSE(object->HasField("i"));
  // RemoveField takes the field out of both the live lookup and the graph ToOGM builds.
  EXPECT_FALSE(object->ToOGM()->HasField("i"));
}

TEST(PropertyTest, VetoLeavesThePropertyAndSkipsTheNotification) {
  auto object = MakeElement();
  object->AddField<ogm::String>("type");
  object->SetFieldValue<ogm::String>("type", "old", false);
  std::string proposed;
  // The pre-change callback sees the proposed field before it is stored; returning false vetoes
  // the write.
  object->SetPrePropertyChangeCallback([&](std::shared_ptr<BaseType>, const ogm::Field& field) {
    const auto* text = ogm::As<ogm::String>(field.GetValue());
    // When the proposed value is not a String, as for the Object written below, the callback
    // records the field name in angle brackets instead.
    proposed = text != nullptr ? text->GetValue() : "<" + field.GetName() + ">";
    return false;
  });
  int notifications = 0;
  object->SetPostPropertyChangeCallback([&](std::shared_ptr<BaseType>, const std::string&) { ++notifications; });
  // Even with forceNotify true, a vetoed write neither changes the value nor notifies.
  EXPECT_FALSE(object->SetFieldValue<ogm::String>("type", "new", true));
  EXPECT_EQ(proposed, "new");
  EXPECT_EQ(object->GetFieldValue<ogm::String>("type"), "old");
  EXPECT_EQ(notifications, 0);
  // The extra parentheses keep the comma in the template arguments from splitting the macro's
  // argument.
  EXPECT_FALSE((object->SetFieldValue<ogm::Field, ogm::Object>("type", ogm::Object::Make())));
  EXPECT_EQ(proposed, "<type>");
  EXPECT_EQ(notifications, 0);

  // A property that is not committed is not put to the pre-change callback.
  object->BeginTransaction();
  proposed.clear();
  // A field created inside a transaction has no committed version, so the pre-change callback is
  // not called and proposed stays empty.
  EXPECT_TRUE(object->SetFieldValue<ogm::Int>("fresh", 1, false));
  EXPECT_EQ(proposed, "");
}

// The callbacks see the old value before and the new one after the change, and run with no
// lock held: another thread can read the object meanwhile.
TEST(PropertyTest, CallbacksRunInOrderOutsideTheObjectLock) {
  auto object = MakeElement();
  object->AddField<ogm::Int>("v");
  std::vector<std::string> events;
  // Reads the field on a separate thread. If the callback ran while the object lock was held, the
  // reader could not finish, and the bounded wait would report "object still locked".
  const auto readFromOtherThread = [](const std::shared_ptr<BaseType>& self) {
    auto reader = std::async(std::launch::async, [self] { return self->GetFieldValue<ogm::Int>("v"); });
    EXPECT_EQ(reader.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "object still locked";
    return reader.get();
  };
  object->SetPrePropertyChangeCallback([&](std::shared_ptr<BaseType> self, const ogm::Field&) {
    // The pre-change read must see 0, the value before the write; the post-change read must see 7.
    events.push_back("pre:" + std::to_string(readFromOtherThread(self)));
    return true;
  });
  object->SetPostPropertyChangeCallback([&](std::shared_ptr<BaseType> self, const std::string& name) {
    events.push_back("post:" + name + ":" + std::to_string(readFromOtherThread(self)));
  });
  EXPECT_TRUE(object->SetFieldValue<ogm::Int>("v", 7, false));
  EXPECT_EQ(events, (std::vector<std::string>{"pre:0", "post:v:7"}));
}

TEST(PropertyTest, CallbackOnAnObjectWithoutOwnerRaisesBadWeakPtr) {
  // Built on the stack, this element has no shared owner, so it cannot hand a shared pointer to
  // itself to a callback.
  rubo::ServerElement element(ara::rest::Uuid{}, ara::rest::Uri{}, "E");
  // With no callback set, no shared pointer is needed, so adding a field succeeds.
  element.AddField<ogm::Int>("v");  // no callback: fine
  element.SetPostPropertyChangeCallback([](std::shared_ptr<BaseType>, const std::string&) {});
  EXPECT_THROW(element.SetFieldValue<ogm::Int>("v", 1, false), std::bad_weak_ptr);
}

// When each property's value reached the server: kept by name, the latest wins, and an absence
// keeps its date; a property never dated takes any value.
TEST(PropertyTest, ValueTimesAreKeptPerNameAndOnlyMoveOn) {
  const auto element = MakeElement();
  // Every time is an offset from one fixed start, so at(20) is always later than at(19).
  const auto at = [start = std::chrono::steady_clock::now()](int ms) { return start + std::chrono::milliseconds(ms); };
  // Before any time is noted, no value is stale.
  EXPECT_FALSE(element->ShowsLaterValue("mode", at(0)));
  element->AddField<ogm::String>("mode");
  element->NoteValueTime("mode", at(20));
  // An earlier time does not replace a later one: the stored time for mode stays at 20.
  element->NoteValueTime("mode", at(10));
  // 19 is before the stored 20, so a value from 19 is older than the one shown.
  EXPECT_TRUE(element->ShowsLaterValue("mode", at(19)));
  EXPECT_FALSE(element->ShowsLaterValue("mode", at(20))) << "the same value again is not older";
  EXPECT_FALSE(element->ShowsLaterValue("level", at(0))) << "per name";
  // Removing the field does not clear its stored time, so the stale check still uses 20.
  element->RemoveField("mode");
  EXPECT_TRUE(element->ShowsLaterValue("mode", at(19))) << "the absence keeps the date";
  // A later time moves the stored time on to 30, so 29 now counts as older.
  element->NoteValueTime("mode", at(30));
  EXPECT_TRUE(element->ShowsLaterValue("mode", at(29)));
}

}  // namespace
