/*
 * Checks how ara::com deployment overrides are read and applied. DeploymentOverrides comes from
 * JSON text through Parse, from a file through Load, or from the file the deployment environment
 * variable names through FromEnvironment. Apply merges the overrides into an interface's built-in
 * deployment, and Network gives address, discovery and per-service transport settings. A refused
 * document must throw std::runtime_error whose text names the source, the key and the problem.
 * Some tests change process-wide state (the environment variable, the application transport,
 * console logging) and set it back before they end, so later tests see the defaults again.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "ara/com/deployment.h"
#include "ara/com/find_service.h"
#include "ara/com/provider.h"
#include "ara/com/runtime.h"
#include "ara/com/transport/local_bus.h"
#include "ara/log/logging.h"
#include "test_service.h"

namespace comtest {
namespace {

using ara::com::DeploymentOverrides;

// A second interface the file may name, that no proxy here uses.
[[maybe_unused]] const bool kOtherRegistered = ara::com::RegisterServiceInterface("other::Service");

// The document gives TestService a service id and a method list and nothing about its events, so
// Apply takes 4660 and 7, 8, 9 and keeps the built-in events: 0x8002 in eventgroup 2 at index 1,
// and 0x8001 at index 0. Event index 2 and method index 3 lie past the two events and three
// methods, so both throw. The other::Service entry must parse but leaves TestService untouched.
TEST(DeploymentTest, OverridesReplaceOnlyWhatTheyName) {
  const auto overrides = DeploymentOverrides::Parse(R"({"services": [
      {"interface": "comtest::TestService", "service_id": 4660,
       "methods": [7, 8, 9]},
      {"interface": "other::Service", "service_id": 1}]})",
                                                    "test");
  const auto d = overrides.Apply(TestService::DefaultDeployment(), TestService::kDescription);
  EXPECT_EQ(d.serviceId, 4660);
  EXPECT_EQ(d.methodIds, (std::vector<std::uint16_t>{7, 8, 9}));
  EXPECT_EQ(d.Event(1).eventId, 0x8002);  // kept
  EXPECT_EQ(d.Event(1).eventgroupId, 2);
  EXPECT_EQ(d.EventIndexOf(0x8001), 0u);
  EXPECT_THROW(d.Event(2), std::out_of_range);
  EXPECT_THROW(d.MethodId(3), std::out_of_range);
}

// Each document must be refused with a std::runtime_error whose text contains its fragment. The
// cases are broken JSON, a top level without a services array, an entry without interface, and
// service ids 65536 and -1 outside 0 to 65535. The rest are an event without eventgroup_id, a
// method id given as a string, and one interface named twice.
TEST(DeploymentTest, BadDocumentsAreRefusedWithTheirReason) {
  struct Case {
    const char* json;
    const char* reason;
  };
  const Case cases[] = {
      {"{", "not valid JSON"},
      {"[]", "\"services\" array"},
      {R"({"services": [{"service_id": 1}]})", "needs an \"interface\""},
      {R"({"services": [{"interface": "other::Service", "service_id": 65536}]})", "0 to 65535"},
      {R"({"services": [{"interface": "other::Service", "service_id": -1}]})", "0 to 65535"},
      {R"({"services": [{"interface": "other::Service", "events": [{"event_id": 1}]}]})", "eventgroup_id"},
      {R"({"services": [{"interface": "other::Service", "methods": ["1"]}]})", "methods[0]"},
      {R"({"services": [{"interface": "other::Service"}, {"interface": "other::Service"}]})", "repeats"},
  };
  for (const auto& c : cases) {
    try {
      DeploymentOverrides::Parse(c.json, "test");
      // Reached only when Parse returned; any exception other than std::runtime_error escapes the
      // loop and fails the test.
      ADD_FAILURE() << c.json;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// Parse accepts two method ids because it has no interface description; Apply is given
// TestService's description with its three methods and refuses the shorter list.
TEST(DeploymentTest, ListsMustFitTheInterface) {
  const auto overrides =
      DeploymentOverrides::Parse(R"({"services": [{"interface": "comtest::TestService", "methods": [1, 2]}]})", "t");
  EXPECT_THROW(overrides.Apply(TestService::DefaultDeployment(), TestService::kDescription), std::runtime_error);
}

TEST(DeploymentTest, TheEnvironmentNamesTheFile) {
  const auto path = std::filesystem::temp_directory_path() / "orik_com_deployment_test.json";
  {
    std::ofstream out(path);
    out << R"({"services": [{"interface": "comtest::TestService", "service_id": 99}]})";
  }
  ::setenv(ara::com::kDeploymentEnvironmentVariable, path.c_str(), 1);
  // FromEnvironment reads the file when called, so these overrides stay usable after the file is
  // removed below. With the variable pointing at a missing file it throws. With the variable unset
  // it yields no overrides, which leaves the built-in service id 0x7001.
  const auto fromFile = DeploymentOverrides::FromEnvironment();
  ::setenv(ara::com::kDeploymentEnvironmentVariable, "/nonexistent/orik.json", 1);
  EXPECT_THROW(DeploymentOverrides::FromEnvironment(), std::runtime_error);
  ::unsetenv(ara::com::kDeploymentEnvironmentVariable);
  std::filesystem::remove(path);
  EXPECT_EQ(fromFile.Apply(TestService::DefaultDeployment(), TestService::kDescription).serviceId, 99);
  EXPECT_EQ(DeploymentOverrides::FromEnvironment()
                .Apply(TestService::DefaultDeployment(), TestService::kDescription)
                .serviceId,
            0x7001);
}

// Load's message is "ara::com deployment ", the path, a colon, then the reason. For a missing file
// the reason is "cannot be read" followed by the system's error text; for the temporary directory,
// which exists but is not a file, it is "is a directory". The whole text must match.
TEST(DeploymentTest, AFileThatCannotBeUsedIsNamedWithWhy) {
  const auto folder = std::filesystem::temp_directory_path().string();
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {"/nonexistent/orik.json",
       "ara::com deployment /nonexistent/orik.json: cannot be read: No such file or directory"},
      {folder, "ara::com deployment " + folder + ": is a directory"},
  };
  for (const auto& c : cases) {
    try {
      DeploymentOverrides::Load(c.path);
      ADD_FAILURE() << c.path;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// A default-constructed DeploymentOverrides stands for no file. Its Network gives the defaults:
// loopback unicast, the listed discovery group and port, client id 1 and request timeout 0. Each
// service gets instance 0xFFFF, major version 1, ports 0, methods over TCP and events over UDP.
TEST(DeploymentTest, TheNetworkHasItsDefaultsWithoutAFile) {
  const ara::com::NetworkConfig config = DeploymentOverrides().Network();
  EXPECT_EQ(config.unicast, "127.0.0.1");
  EXPECT_EQ(config.sdMulticast, "224.244.224.245");
  EXPECT_EQ(config.sdPort, 30490);
  EXPECT_EQ(config.EffectiveClientId(), 1);
  EXPECT_EQ(config.requestTimeout.count(), 0);
  const auto service = config.For("comtest::TestService");
  EXPECT_EQ(service.instanceId, 0xFFFF);
  EXPECT_EQ(service.majorVersion, 1);
  EXPECT_EQ(service.udpPort, 0);
  EXPECT_EQ(service.tcpPort, 0);
  EXPECT_EQ(service.methods, ara::com::Carrier::kTcp);
  EXPECT_EQ(service.events, ara::com::Carrier::kUdp);
}

TEST(DeploymentTest, TheNetworkKeysConfigureAddressesTimingsAndServices) {
  const auto overrides = DeploymentOverrides::Parse(R"({
      "network": {"unicast": "127.0.0.2", "request_timeout_ms": 1500,
                  "sd": {"multicast": "239.1.2.3", "port": 30491, "initial_delay_min_ms": 10,
                         "initial_delay_max_ms": 50, "repetition_base_delay_ms": 30, "repetitions_max": 2,
                         "cyclic_offer_delay_ms": 1000, "ttl_s": 4}},
      "services": [{"interface": "comtest::TestService", "instance_id": 1, "major_version": 2,
                    "minor_version": 7, "udp_port": 30501, "methods_over": "udp"}]})",
                                                    "test");
  const auto& n = overrides.Network();
  EXPECT_EQ(n.unicast, "127.0.0.2");
  EXPECT_EQ(n.EffectiveClientId(), 2);
  EXPECT_EQ(n.requestTimeout.count(), 1500);
  EXPECT_EQ(n.sdMulticast, "239.1.2.3");
  EXPECT_EQ(n.sdPort, 30491);
  EXPECT_EQ(n.timings.initialDelayMin.count(), 10);
  EXPECT_EQ(n.timings.initialDelayMax.count(), 50);
  EXPECT_EQ(n.timings.repetitionBaseDelay.count(), 30);
  EXPECT_EQ(n.timings.repetitionsMax, 2u);
  EXPECT_EQ(n.timings.cyclicOfferDelay.count(), 1000);
  EXPECT_EQ(n.timings.ttl, 4u);
  const auto s = n.For("comtest::TestService");
  EXPECT_EQ(s.instanceId, 1);
  EXPECT_EQ(s.majorVersion, 2);
  EXPECT_EQ(s.minorVersion, 7u);
  EXPECT_EQ(s.udpPort, 30501);
  EXPECT_FALSE(s.tcpPort.has_value());  // naming one port offers only that protocol
  EXPECT_EQ(s.methods, ara::com::Carrier::kUdp);
  EXPECT_EQ(s.events, ara::com::Carrier::kUdp);
  // The built-in identifiers stay.
  EXPECT_EQ(overrides.Apply(TestService::DefaultDeployment(), TestService::kDescription).serviceId, 0x7001);
}

// One refused document: name becomes the test-name suffix through the lambda closing
// INSTANTIATE_TEST_SUITE_P, and reason is a fragment the message must contain.
struct BadNetworkCase {
  const char* name;
  const char* json;
  const char* reason;
};

class BadNetworkTest : public ::testing::TestWithParam<BadNetworkCase> {};

// Parse is given "cfg.json" as the document's source name, and the message must carry both that
// name and the case's reason.
TEST_P(BadNetworkTest, IsRefusedNamingTheKeyAndTheProblem) {
  try {
    DeploymentOverrides::Parse(GetParam().json, "cfg.json");
    ADD_FAILURE() << GetParam().json;
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("cfg.json"), std::string::npos) << what;
    EXPECT_NE(what.find(GetParam().reason), std::string::npos) << what;
  }
}

// ShortInterfaceName lists the known interfaces, which include other::Service only because
// kOtherRegistered registered it during static initialisation. TopLevelKeyUnknown shows that a
// top-level key is reported with no path before it, right after the source name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadNetworkTest,
    ::testing::Values(
        BadNetworkCase{"UnicastNotAnAddress", R"({"network": {"unicast": "localhost"}})",
                       "network.unicast must be an IPv4 address"},
        BadNetworkCase{"UnknownKey", R"({"network": {"unicats": "127.0.0.1"}})", "network.unicats is not a known key"},
        BadNetworkCase{"ClientIdZero", R"({"network": {"client_id": 0}})", "network.client_id must not be 0"},
        BadNetworkCase{"GroupNotMulticast", R"({"network": {"sd": {"multicast": "127.0.0.1"}}})",
                       "network.sd.multicast must be a multicast address"},
        BadNetworkCase{"PortTooLarge", R"({"network": {"sd": {"port": 70000}}})",
                       "network.sd.port must be an integer from 0 to 65535"},
        BadNetworkCase{"TtlZero", R"({"network": {"sd": {"ttl_s": 0}}})", "network.sd.ttl_s must not be 0"},
        BadNetworkCase{"DelaysReversed",
                       R"({"network": {"sd": {"initial_delay_min_ms": 50, "initial_delay_max_ms": 10}}})",
                       "network.sd.initial_delay_max_ms must not be below"},
        BadNetworkCase{"CarrierUnknown", R"({"services": [{"interface": "other::Service", "methods_over": "sctp"}]})",
                       "services[0].methods_over must be \"udp\" or \"tcp\""},
        BadNetworkCase{"CarrierWithoutPort",
                       R"({"services": [{"interface": "other::Service", "udp_port": 30501, "methods_over": "tcp"}]})",
                       "services[0].methods_over names a protocol without a port"},
        BadNetworkCase{"VersionOutOfRange", R"({"services": [{"interface": "other::Service", "major_version": 255}]})",
                       "services[0].major_version must be an integer from 0 to 254"},
        BadNetworkCase{"TopLevelKeyUnknown", R"({"network": {}, "service": []})",
                       "cfg.json: service is not a known key"},
        BadNetworkCase{"ShortInterfaceName", R"({"services": [{"interface": "ChargingManagementCore"}]})",
                       "services[0].interface \"ChargingManagementCore\" is not a service interface of this process "
                       "(known: \"comtest::TestService\", \"other::Service\")"},
        BadNetworkCase{"ServiceKeyUnknown", R"({"services": [{"interface": "other::Service", "udp_prot": 30501}]})",
                       "services[0].udp_prot is not a known key"},
        BadNetworkCase{"EventKeyUnknown",
                       R"({"services": [{"interface": "other::Service",
                                         "events": [{"event_id": 1, "eventgroup_id": 1, "group": 2}]}]})",
                       "services[0].events[0].group is not a known key"}),
    [](const auto& info) { return std::string(info.param.name); });

// SetApplicationTransport gets a factory that makes LocalBus endpoints. A provider of instance 4,
// offered inside the runtime's scope, must then be found by a search for instance 4 within 20
// seconds. The search callback may run several times on another thread, so found only ever turns
// true, under the mutex. Runtime and provider end at the closing brace, before the factory is
// cleared and the console is turned back on for later tests.
TEST(DeploymentTest, TheTestSeamMaySelectTheInProcessBusForTheApplicationsRuntime) {
  ara::log::SetConsoleEnabled(false);
  ara::com::SetApplicationTransport([] { return ara::com::transport::LocalBus::Default()->CreateEndpoint(); });
  {
    ara::com::RuntimeComponent runtime(false, "");
    ara::com::ServiceProvider provider(TestService::DefaultDeployment(), 4);  // on the in-process bus
    provider.Offer();
    std::mutex mutex;
    std::condition_variable changed;
    bool found = false;
    auto search = TestProxy::StartFindService(
        [&](std::vector<TestProxy::HandleType> handles) {
          std::lock_guard lock(mutex);
          found = found || !handles.empty();
          changed.notify_all();
        },
        ara::com::InstanceIdentifier("4"));
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return found; }));
    // Unlocked before Stop, so a callback run that still wants the mutex is not held up by this
    // thread while the search stops.
    lock.unlock();
    search.Stop();
  }
  ara::com::SetApplicationTransport(nullptr);
  ara::log::SetConsoleEnabled(true);
}

// With deploymentPath set and network enabled, the RuntimeComponent constructor loads the file, so
// a port given as a string fails construction with the exact prefixed message.
TEST(DeploymentTest, AnInvalidFileFailsTheRuntimesStartNamingFileKeyAndProblem) {
  ara::log::SetConsoleEnabled(false);
  const auto path = std::filesystem::temp_directory_path() / "orik_com_bad_network_test.json";
  {
    std::ofstream out(path);
    out << R"({"network": {"sd": {"port": "30490"}}})";
  }
  ara::com::RuntimeOptions options;
  options.deploymentPath = path.string();
  options.network = true;
  try {
    ara::com::RuntimeComponent runtime(options);
    ADD_FAILURE() << "started";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "ara::com deployment " + path.string() + ": network.sd.port must be an integer from 0 to 65535");
  }
  std::filesystem::remove(path);
  ara::log::SetConsoleEnabled(true);
}

}  // namespace
}  // namespace comtest
