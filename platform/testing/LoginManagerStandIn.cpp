#include "platform/testing/LoginManagerStandIn.h"

#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/testing/ChildProcesses.h"

namespace platform::testing {

namespace {

constexpr const char* kLoginService = "org.freedesktop.login1";
constexpr const char* kLoginObject = "/org/freedesktop/login1";
constexpr const char* kLoginManager = "org.freedesktop.login1.Manager";

std::string BusConfig(const std::filesystem::path& socket) {
  return "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig>\n"
         "  <type>system</type>\n"
         "  <listen>unix:path=" + socket.string() + "</listen>\n"
         "  <auth>EXTERNAL</auth>\n"
         "  <policy context=\"default\">\n"
         "    <allow user=\"*\"/>\n"
         "    <allow own=\"*\"/>\n"
         "    <allow send_destination=\"*\"/>\n"
         "    <allow receive_sender=\"*\"/>\n"
         "  </policy>\n"
         "</busconfig>\n";
}

}  // namespace

LoginManagerStandIn::LoginManagerStandIn(const std::filesystem::path& folder, bool serve) {
  std::error_code ignored;
  // create_directories is true only when it made the folder, so the destructor removes only a
  // folder this object made.
  if (std::filesystem::create_directories(folder, ignored)) m_folder = folder;
  const std::filesystem::path socket = folder / "system_bus_socket";
  const std::filesystem::path config = folder / "bus.conf";
  m_files = {socket, config};
  // A socket left over from an earlier run would end the readiness wait below at once.
  std::filesystem::remove(socket, ignored);
  std::ofstream(config) << BusConfig(socket);

  m_daemon = StartChild({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile"});
  // On failure no address is set and the environment is left as it was.
  if (m_daemon <= 0) {
    m_daemon = -1;
    m_error = "cannot start dbus-daemon";
    return;
  }
  m_address = "unix:path=" + socket.string();
  // Saved so the destructor can restore it, or unset the variable when there was none; this also
  // holds when a later step fails.
  if (const char* previous = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) m_previousAddress = previous;
  setenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.c_str(), 1);

  // The daemon is ready once its socket is there (30 s at most).
  struct stat info{};
  // 600 tries 50 ms apart make the 30 s.
  for (int i = 0; i < 600 && stat(socket.c_str(), &info) != 0; ++i) usleep(50000);
  if (stat(socket.c_str(), &info) != 0) {
    m_error = "dbus-daemon did not come up";
    return;
  }
  // The socket's file appears when the daemon binds it, a moment before it listens: a
  // connection refused meanwhile is tried again (10 s at most). A bus without the login
  // manager waits for that too, so that its clients find a bus that answers.
  sd_bus* bus = nullptr;
  int result = -ECONNREFUSED;
  // 200 tries 50 ms apart make the 10 s; any error other than a refused connection ends the
  // retries at once.
  for (int attempt = 0; attempt < 200 && result == -ECONNREFUSED; ++attempt) {
    if (attempt > 0) {
      sd_bus_flush_close_unref(bus);
      bus = nullptr;
      usleep(50000);
    }
    result = sd_bus_new(&bus);
    if (result >= 0) result = sd_bus_set_address(bus, m_address.c_str());
    if (result >= 0) result = sd_bus_set_bus_client(bus, 1);
    if (result >= 0) result = sd_bus_start(bus);
  }
  // Without `serve` the bus is only waited for: the connection is closed and m_error stays empty.
  if (result >= 0 && !serve) {
    sd_bus_flush_close_unref(bus);
    return;
  }
  // Flags 0 neither replaces nor queues behind an existing owner; the request fails if the name is
  // taken.
  if (result >= 0) result = sd_bus_request_name(bus, kLoginService, 0);
  if (result < 0) {
    m_error = std::string("the stand-in login manager cannot start: ") + std::strerror(-result);
    sd_bus_flush_close_unref(bus);
    return;
  }
  // The thread takes over the connection and closes it when Serve returns.
  m_thread = std::thread([this, bus] { Serve(bus); });
}

LoginManagerStandIn::~LoginManagerStandIn() {
  // Serve checks the flag between waits of at most 100 ms, so the join returns soon after.
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  // The 5 s grace lets the daemon remove its socket before it is killed.
  EndChild(m_daemon, std::chrono::seconds(5));
  std::error_code ignored;
  for (const std::filesystem::path& file : m_files) std::filesystem::remove(file, ignored);
  if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
  if (m_previousAddress)
    setenv("DBUS_SYSTEM_BUS_ADDRESS", m_previousAddress->c_str(), 1);
  else
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

void LoginManagerStandIn::Refuse(std::string errorName, std::string message) {
  std::lock_guard guard(m_lock);
  m_refusalName = std::move(errorName);
  m_refusalMessage = std::move(message);
}

std::vector<LoginManagerCall> LoginManagerStandIn::Calls() const {
  std::lock_guard guard(m_lock);
  return m_calls;
}

void LoginManagerStandIn::Serve(void* rawBus) {
  auto* bus = static_cast<sd_bus*>(rawBus);
  sd_bus_slot* slot = nullptr;
  // Returning 0 leaves a message this handler does not take to sd-bus's own handling.
  const sd_bus_message_handler_t handler = [](sd_bus_message* message, void* userData, sd_bus_error* error) -> int {
    auto* self = static_cast<LoginManagerStandIn*>(userData);
    if (!sd_bus_message_is_method_call(message, kLoginManager, nullptr)) return 0;
    const char* member = sd_bus_message_get_member(message);
    if (std::strcmp(member, "PowerOff") != 0 && std::strcmp(member, "Reboot") != 0) return 0;
    int interactive = 0;
    if (sd_bus_message_read(message, "b", &interactive) < 0)
      return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "PowerOff takes one boolean");
    std::string refusalName, refusalMessage;
    {
      std::lock_guard guard(self->m_lock);
      // A call is recorded before the refusal is looked at, so refused calls appear in Calls too;
      // the refusal is copied so the reply is sent without holding the lock.
      self->m_calls.push_back({member, interactive != 0,
                               sd_bus_message_get_allow_interactive_authorization(message) > 0});
      refusalName = self->m_refusalName;
      refusalMessage = self->m_refusalMessage;
    }
    // An empty refusal name means success: a reply that carries no values.
    if (!refusalName.empty()) return sd_bus_error_set(error, refusalName.c_str(), refusalMessage.c_str());
    return sd_bus_reply_method_return(message, "");
  };
  sd_bus_add_object(bus, &slot, kLoginObject, handler, this);
  while (!m_stop.load()) {
    const int processed = sd_bus_process(bus, nullptr);
    if (processed < 0) break;
    // sd_bus_process gives a positive count when it handled a message, so the loop runs again at
    // once; only when idle does it wait, 100 ms at most.
    if (processed == 0) sd_bus_wait(bus, 100000);
  }
  sd_bus_slot_unref(slot);
  sd_bus_flush_close_unref(bus);
}

}  // namespace platform::testing
