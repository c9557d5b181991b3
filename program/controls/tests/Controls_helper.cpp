#include <map>
#include <optional>
#include <string>
#include <typeinfo>

#include "ControlsTestSupport.h"
#include "program/controls/PhotoItems.h"

namespace {

// Each test leaves the process as it found it: a hook or setting that one test replaces and
// does not give back changes what every later test of this program runs with.
class ProcessStateCheck : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override { m_before = Now(); }
  void OnTestEnd(const ::testing::TestInfo&) override {
    const State after = Now();
    if (after.pause != m_before.pause)
      ADD_FAILURE() << "the test left another thumbnail thread pause in place than it found";
    if (after.idleTimeoutMs != m_before.idleTimeoutMs)
      ADD_FAILURE() << "the test left the photo list's idle time-out at " << after.idleTimeoutMs << " ms, not "
                    << m_before.idleTimeoutMs << " ms";
    for (const auto& [name, value] : m_before.environment)
      if (after.environment.at(name) != value)
        ADD_FAILURE() << "the test left " << name << " as " << after.environment.at(name).value_or("(unset)")
                      << ", not " << value.value_or("(unset)");
  }

 private:
  struct State {
    const std::type_info* pause = nullptr;
    int idleTimeoutMs = 0;
    std::map<std::string, std::optional<std::string>> environment;
  };
  static State Now() {
    State state;
    state.pause = &TThumbThread::Pause.target_type();
    state.idleTimeoutMs = TFSPhotoList::IdleTimeoutMs.load();
    for (const char* name : {"BRANTWELL_PROGRAM_DIR", "PATH", "HOME"}) {
      const char* value = std::getenv(name);
      state.environment[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    return state;
  }
  State m_before;
};

// Ahead of the result printer, so that what it finds counts in the test's result as printed.
bool InstallProcessStateCheck() {
  ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
  ::testing::TestEventListener* printer = listeners.Release(listeners.default_result_printer());
  listeners.Append(new ProcessStateCheck);
  if (printer) listeners.Append(printer);
  return true;
}

const bool g_processStateCheck = InstallProcessStateCheck();

}  // namespace

// GDI+ and the picture formats are started once for the whole test program.
static ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new controls_test::ImagingEnvironment);
