/*
 * Sets up networking once for the whole test program. A global environment starts Winsock and
 * trusts the test authority before any test. At the end it shuts the shared HTTP pool down before
 * dropping that trust and Winsock. TestAuthority and LocalhostCredentials each build a static
 * object on first use.
 */
#include "NetTestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/winsock/WinSock.h"
#include "program/net/HttpThreadPool.h"

namespace {

class NetEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    m_trust = std::make_unique<testnet::TrustedAuthority>(TestAuthority());
  }
  void TearDown() override {
    // As StopNetwork does: the pool's sessions end while the TLS engine is whole.
    ShutdownHttpThreadPool();
    m_trust.reset();
    WSACleanup();
  }

 private:
  std::unique_ptr<testnet::TrustedAuthority> m_trust;
};

[[maybe_unused]] ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new NetEnvironment);

}  // namespace

const testnet::Authority& TestAuthority() {
  static const testnet::Authority authority("Brantwell Net Test Root");
  return authority;
}

const testnet::Credentials& LocalhostCredentials() {
  static const testnet::Credentials credentials = TestAuthority().IssueServer();
  return credentials;
}
