// The service's own account: its SID, known before the account exists,
// and the wait for a service that the installer has just created.
#include "host/service_account_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/service_sid.h"

namespace host {
namespace {

// NT SERVICE\TrustedInstaller, as every Windows shows it.
constexpr char kTrustedInstallerSid[] =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

TEST(ServiceSidTest, IsDerivedFromTheServiceNameAsWindowsDoes) {
  EXPECT_EQ(serviceSid("TrustedInstaller"), kTrustedInstallerSid);
  // The name's case does not matter.
  EXPECT_EQ(serviceSid("trustedinstaller"), kTrustedInstallerSid);
  EXPECT_NE(serviceSid("Varnolt"), kTrustedInstallerSid);
}

class ServiceAppearanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    manager_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(manager_, nullptr) << GetLastError();
    // A name of this run's own, as CTest may run other cases meanwhile.
    name_ = L"VarnoltAppearanceTest" + std::to_wstring(GetCurrentProcessId());
  }
  void TearDown() override {
    SC_HANDLE service = OpenServiceW(manager_, name_.c_str(), DELETE);
    if (service != nullptr) {
      DeleteService(service);
      CloseServiceHandle(service);
    }
    CloseServiceHandle(manager_);
  }

  SC_HANDLE manager_ = nullptr;
  std::wstring name_;
};

TEST_F(ServiceAppearanceTest, ServiceCreatedWhileWaitingIsOpened) {
  SC_HANDLE opened = nullptr;
  std::thread waiter([&] {
    opened =
        openServiceWhenItAppears(manager_, name_, SERVICE_QUERY_CONFIG, 60000);
  });
  // Created once the wait has begun, or just before: either way it is
  // opened, long before the bound.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  SC_HANDLE created = CreateServiceW(
      manager_, name_.c_str(), name_.c_str(), SERVICE_ALL_ACCESS,
      SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
      L"C:\\windows\\system32\\notepad.exe", nullptr, nullptr, nullptr, nullptr,
      nullptr);
  ASSERT_NE(created, nullptr) << GetLastError();
  auto start = std::chrono::steady_clock::now();
  waiter.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_NE(opened, nullptr);
  if (opened != nullptr) CloseServiceHandle(opened);
  CloseServiceHandle(created);
}

TEST_F(ServiceAppearanceTest, ServiceThatNeverAppearsIsMissingAfterTheBound) {
  SC_HANDLE opened =
      openServiceWhenItAppears(manager_, name_, SERVICE_QUERY_CONFIG, 300);
  EXPECT_EQ(opened, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST));
}

}  // namespace
}  // namespace host
