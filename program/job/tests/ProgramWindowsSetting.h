#pragma once

// The setting the tests of the program's windows run them in, as the program's start-up makes
// it: the settings in a file of the test's folder, GDI+, the program folder's default skin,
// the form files, and the English texts, where a text key they lack fails the test. Made by a
// fixture on the GUI thread: Start in SetUp once the test's folder exists (under
// ASSERT_NO_FATAL_FAILURE), Stop in TearDown once the test's windows are gone.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engines/QM_Language/QM_Language.h"
#include "platform/kernel/ProgramFolder.h"
#include "program/core/Config.h"
#include "program/core/FSXMLPersistent.h"
#include "program/engine/LanguageEngine.h"
#include "program/engine/tests/MissingTextFails.h"
#include "program/imaging/GPInit.h"
#include "program/skin/FSSkinEngine.h"
#include "program/skin/SkinModule.h"
#include "rtl/Strings.h"

class ProgramWindowsSetting {
 public:
  // The settings go to `folder`/settings.ini; the ones before come back with Stop.
  void Start(const std::filesystem::path& folder) {
    m_savedConfig = AppConfig;
    AppConfig.Create(UTF8ToWide((folder / "settings.ini").string()), u"System");
    InitImaging();
    StartSkinModule();
    SkinEngine->SetSkinPath((std::filesystem::path(platform::ProgramFolder()) / "Skin" / "Default").string());
    RegisterXMLFormReader();
    ASSERT_GT(MLInit(u"Languages/*.dat"), 0);
    ASSERT_EQ(MLLoadLanguageResByName(u"EngLish"), 1);
    m_missingTextFails = FailOnMissingText();
  }
  void Stop() {
    m_missingTextFails.reset();
    StopSkinModule();
    MLClose();
    AppConfig = m_savedConfig;
  }

 private:
  TConfig m_savedConfig;
  std::unique_ptr<TScopedLanguageMissHook> m_missingTextFails;
};
