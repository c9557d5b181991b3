/*
 * Exercises the skin engine in several ways. Item lookups go through a one-entry cache keyed by
 * the spelling last found. Skin files are loaded on demand under an item's name and are kept only
 * when they add items. A skin change is told twice, once with false and once with true, to a
 * listener list that may shrink during the telling. The tests also cover the name(id) text form,
 * the hook and debug lines that report failed lookups, and a CM_SKINCHANGED broadcast that visits
 * parents before their children.
 */
#include <gtest/gtest.h>

#include "SkinTestSupport.h"
#include "program/skin/SkinForm.h"
#include "vcl/WinControl.h"

using namespace skin_test;

namespace {

using SkinEngineTest = SkinFixture;

// LastName holds the spelling of the last successful lookup, and only that spelling returns the
// cached item. A different spelling matches without case but searches again and replaces the
// cache, while a miss leaves the cache as it was. An empty name gives the Default item through
// FindSkinItem but null through GetSkinItem and GetSkinPart.
TEST_F(SkinEngineTest, LookupsUseTheOneEntryCache) {
  WriteSkin("Controls.xml", R"(<Skin><Item name="Button"><Part/></Item><Item name="Default"><Part/></Item></Skin>)");
  UseFolder();
  TSkinItem* button = SkinEngine->FindSkinItem("button");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->Name, "Button");
  EXPECT_EQ(SkinEngine->LastName, "button");
  EXPECT_EQ(SkinEngine->FindSkinItem("button"), button);
  EXPECT_EQ(SkinEngine->FindSkinItem("Button"), button);
  EXPECT_EQ(SkinEngine->LastName, "Button") << "another spelling searches again and replaces the cache";
  EXPECT_EQ(SkinEngine->FindSkinItem("Nothing"), nullptr);
  EXPECT_EQ(SkinEngine->LastName, "Button") << "a miss leaves the cache";
  EXPECT_EQ(SkinEngine->FindSkinItem("")->Name, "Default");
  EXPECT_EQ(SkinEngine->GetSkinItem(""), nullptr);
  EXPECT_EQ(SkinEngine->GetSkinPart("", 0), nullptr);
}

// At first only Controls.xml is loaded. GetSkinPart for Toolbar2 loads Toolbar2.xml, but
// FindSkinItem does not. The second Button item in that file, with two parts, does not displace
// the one-part Button already loaded. After this, two files are held.
TEST_F(SkinEngineTest, AnItemNotLoadedComesFromTheFileOfItsName) {
  WriteSkin("Controls.xml", R"(<Skin><Item name="Button"><Part/></Item></Skin>)");
  WriteSkin("Toolbar2.xml", R"(<Skin><Item name="Toolbar2"><Part/><Part id="3"/></Item><Item name="Button"><Part/><Part/></Item></Skin>)");
  UseFolder();
  TSkinItem* button = SkinEngine->FindSkinItem("Button");
  ASSERT_EQ(SkinEngine->FindSkinItem("Toolbar2"), nullptr) << "FindSkinItem loads nothing";
  TSkinItemPart* part = SkinEngine->GetSkinPart("Toolbar2", 3);
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->Id, 3);
  EXPECT_EQ(SkinEngine->FindSkinItem("Button"), button) << "the first loaded item of a name wins";
  EXPECT_EQ(button->GetPartCount(), 1);
  EXPECT_EQ(SkinEngine->Files.Count(), 2);
}

// LoadSkinFile reports true for a file already held, under any case of its name. It also reports
// true for Again.xml, which it reads but does not add because it brings no new item. A file with
// no items, or a file that does not exist, gives false. Repeated loads leave Files at one entry.
TEST_F(SkinEngineTest, FilesAreLoadedOnceAndKeptOnlyWhenTheyBringItems) {
  WriteSkin("Controls.xml", R"(<Skin><Item name="Button"><Part/></Item></Skin>)");
  WriteSkin("Again.xml", R"(<Skin><Item name="Button"><Part/></Item></Skin>)");
  WriteSkin("Empty.xml", R"(<Skin><Nothing/></Skin>)");
  UseFolder();
  ASSERT_EQ(SkinEngine->Files.Count(), 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(SkinEngine->LoadSkinFile("Controls"));
    EXPECT_TRUE(SkinEngine->LoadSkinFile("controls")) << "the name without case";
    EXPECT_TRUE(SkinEngine->LoadSkinFile("Again")) << "read, but it brought nothing new";
  }
  EXPECT_EQ(SkinEngine->Files.Count(), 1) << "the list does not grow with every form";
  EXPECT_FALSE(SkinEngine->LoadSkinFile("Empty"));
  EXPECT_FALSE(SkinEngine->LoadSkinFile("Missing"));
  EXPECT_EQ(SkinEngine->Files.Count(), 1);
}

struct Listener : TObject {
  // Each call checks that the engine already hands out the two-part Button from folder B, while
  // the old one-part item is still readable.
  void Changed(TObject* sender, bool flag) {
    calls.push_back(flag);
    // Both calls see the new skin while the old objects still exist.
    TSkinItem* now = SkinEngine->FindSkinItem("Button");
    newSkin.push_back(now && now->GetPartCount() == 2);
    oldAlive.push_back(old && old->Name == "Button" && old->GetPartCount() == 1);
    (void)sender;
  }
  std::vector<bool> calls, newSkin, oldAlive;
  TSkinItem* old = nullptr;
};

// Switching from folder A to folder B reloads the skin. The listener, registered twice, is called
// once with false and once with true. OnReload fires before OnChange. Setting the same path again
// calls nobody. Going back to A must yield a fresh one-part item rather than the pointer cached
// before. An empty folder C leaves no items and no shared images.
TEST_F(SkinEngineTest, AReloadNotifiesTwiceWithTheOldSkinStillAlive) {
  WriteSkin("A/Controls.xml", R"(<Skin><Item name="Button"><Part/></Item></Skin>)");
  WriteSkin("B/Controls.xml", R"(<Skin><Item name="Button"><Part/><Part/></Item></Skin>)");
  SkinEngine->SetSkinPath((folder / "A").string());
  Listener listener;
  listener.old = SkinEngine->FindSkinItem("Button");
  ASSERT_NE(listener.old, nullptr);
  EXPECT_TRUE(SkinEngine->AddChangeListener(&listener, &Listener::Changed));
  EXPECT_TRUE(SkinEngine->AddChangeListener(&listener, &Listener::Changed));
  std::vector<std::string> order;
  SkinEngine->OnReload = [&](TObject*) { order.push_back("reload"); };
  SkinEngine->OnChange = [&](TObject*) { order.push_back("change"); };

  SkinEngine->SetSkinPath((folder / "B").string());
  EXPECT_EQ(listener.calls, (std::vector<bool>{false, true})) << "a listener added twice is called once";
  EXPECT_EQ(listener.newSkin, (std::vector<bool>{true, true}));
  EXPECT_EQ(listener.oldAlive, (std::vector<bool>{true, true}));
  EXPECT_EQ(order, (std::vector<std::string>{"reload", "change"}));
  TSkinItem* fresh = SkinEngine->FindSkinItem("Button");
  EXPECT_EQ(fresh->GetPartCount(), 2);
  listener.old = nullptr;  // freed with the old skin

  // The same path does not reload; a reload never hands out an item of the old files, even
  // the one cached last.
  listener.calls.clear();
  SkinEngine->SetSkinPath((folder / "B").string());
  EXPECT_TRUE(listener.calls.empty());
  SkinEngine->SetSkinPath((folder / "A").string());
  TSkinItem* back = SkinEngine->FindSkinItem("Button");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetPartCount(), 1);
  EXPECT_TRUE(SkinEngine->RemoveChangeListener(&listener, &Listener::Changed));
  EXPECT_FALSE(SkinEngine->RemoveChangeListener(&listener, &Listener::Changed));
  SkinEngine->SetSkinPath((folder / "C").string());
  EXPECT_EQ(SkinEngine->FindSkinItem("Button"), nullptr) << "a folder without skins leaves nothing loaded";
  EXPECT_EQ(SkinEngine->SharedImages.Count(), 0);
}

// Forms that free themselves, or another form, while a skin change is told: every listener
// still in the list hears it once, and one freed meanwhile is not called.
struct FreedListener : TObject {
  // Removal happens only on the second call (flag true). So every listener hears the first call,
  // and the list changes only during the second one.
  void Changed(TObject*, bool flag) {
    heard.push_back(flag);
    if (flag && freesItself) SkinEngine->RemoveChangeListener(this, &FreedListener::Changed);
    if (flag && frees) SkinEngine->RemoveChangeListener(frees, &FreedListener::Changed);
  }
  std::vector<bool> heard;
  bool freesItself = false;
  FreedListener* frees = nullptr;
};

// During the second call, first removes itself and second removes third. Fourth must still be
// reached, third must not be called, and second must not be skipped. Only second and fourth are
// still registered at the end, so only they are removed here.
TEST_F(SkinEngineTest, AListenerFreedDuringAChangeNeitherSkipsNorIsCalled) {
  FreedListener first, second, third, fourth;
  first.freesItself = true;
  second.frees = &third;
  for (FreedListener* listener : {&first, &second, &third, &fourth})
    SkinEngine->AddChangeListener(listener, &FreedListener::Changed);
  SkinEngine->Reload();
  EXPECT_EQ(first.heard, (std::vector<bool>{false, true}));
  EXPECT_EQ(second.heard, (std::vector<bool>{false, true})) << "the listener after one that left is not skipped";
  EXPECT_EQ(third.heard, (std::vector<bool>{false})) << "a listener freed during the change is not called";
  EXPECT_EQ(fourth.heard, (std::vector<bool>{false, true}));
  SkinEngine->RemoveChangeListener(&second, &FreedListener::Changed);
  SkinEngine->RemoveChangeListener(&fourth, &FreedListener::Changed);
}

// Adding "Pictures" to FileNames marks that file as in use, so ReloadSkins with true loads it
// again. The callback sees 4 and 5, giving 4 * 10 + 5 = 45, and can already find the Info item. A
// reload with false leaves no files and clears LastItem.
TEST_F(SkinEngineTest, ReloadCallbackRunsBeforeTheListenersAndFilesInUseReload) {
  WriteSkin("Controls.xml", R"(<Skin><Item name="Button"><Part/></Item></Skin>)");
  WriteSkin("Pictures.xml", R"(<Skin><Item name="Info"><Part/></Item></Skin>)");
  UseFolder();
  SkinEngine->FileNames.Add("Pictures");
  intptr_t seen = 0;
  SkinEngine->ReloadSkins(4, 5, [&](TFSSkinEngine* engine, intptr_t a, intptr_t b) {
    seen = a * 10 + b;
    EXPECT_NE(engine->FindSkinItem("Info"), nullptr);
  }, true);
  EXPECT_EQ(seen, 45);
  EXPECT_EQ(SkinEngine->Files.Count(), 2);
  SkinEngine->ReloadSkins(0, 0, nullptr, false);
  EXPECT_EQ(SkinEngine->Files.Count(), 0);
  EXPECT_EQ(SkinEngine->LastItem, nullptr);
}

// ParseSkinName overwrites both outputs even when it fails, replacing "junk" and 99. "(3)" and ""
// fail with an empty name and id 0. "Edit(x)" succeeds with id 0. "Edit(3,4)" stops at the comma
// with 3. "Edit(-2)" keeps the sign. An unclosed "Edit(7" still gives 7. FormatSkinName drops an
// id of 0 and gives "" for an empty name.
TEST(SkinNames, ParseAndFormat) {
  struct Case {
    const char* text;
    const char* name;
    int id;
    bool ok;
  };
  const Case cases[] = {{"Edit(3)", "Edit", 3, true}, {"Edit", "Edit", 0, true},   {"(3)", "", 0, false},
                        {"Edit(x)", "Edit", 0, true}, {"Edit(3,4)", "Edit", 3, true}, {"Edit(-2)", "Edit", -2, true},
                        {"Edit(7", "Edit", 7, true},  {"", "", 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AnsiString name = "junk";
    int id = 99;
    EXPECT_EQ(TFSSkinEngine::ParseSkinName(c.text, name, id), c.ok);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(id, c.id);
  }
  EXPECT_EQ(TFSSkinEngine::FormatSkinName("Edit", 0), "Edit");
  EXPECT_EQ(TFSSkinEngine::FormatSkinName("Edit", 3), "Edit(3)");
  EXPECT_EQ(TFSSkinEngine::FormatSkinName("Edit", -1), "Edit(-1)");
  EXPECT_EQ(TFSSkinEngine::FormatSkinName("", 3), "");
}

// A part miss is reported with its id, as in Button/4. A missing item is reported with -1, even
// when a part id was asked for. GetSkinItem with true is a probe and reports nothing. The form
// named SettingsWindow first probes for that name, so only "Unknown" is reported. Once the skin
// name resolves, CM_SKINCHANGED reports no misses.
TEST_F(SkinEngineTest, TheMissHookHearsOfEveryFailedLookup) {
  WriteSkin("Controls.xml", R"(<Skin><Item name="Button"><Part/></Item></Skin>)");
  UseFolder();
  std::vector<std::string> misses;
  SkinEngine->SetLookupMissHook([&](const AnsiString& name, int id) { misses.push_back(name + "/" + std::to_string(id)); });
  SkinEngine->GetSkinPart("Button", 0);
  SkinEngine->GetSkinPart("Button", 4);
  SkinEngine->GetSkinItem("Ghost");
  SkinEngine->GetSkinPart("Ghost", 2);
  EXPECT_EQ(SkinEngine->GetSkinItem("Phantom", true), nullptr);
  EXPECT_EQ(misses, (std::vector<std::string>{"Button/4", "Ghost/-1", "Ghost/-1"})) << "a probe is no miss";

  // A form looks for an item named after itself before its own skin name: a probe.
  misses.clear();
  WriteSkin("SkinForm.xml", R"(<Skin><Item name="SkinForm"><Part><State/></Part></Item></Skin>)");
  std::unique_ptr<TSkinForm> form(TCustomForm::CreateNew<TSkinForm>(nullptr));
  static_cast<TComponent*>(form.get())->SetName("SettingsWindow");
  form->SetSkinName("Unknown");
  EXPECT_EQ(misses, (std::vector<std::string>{"Unknown/-1"}));
  form->SetSkinName("SkinForm");
  misses.clear();
  form->Perform(CM_SKINCHANGED, 0, 0);
  EXPECT_EQ(form->SkinItem(), SkinEngine->FindSkinItem("SkinForm"));
  EXPECT_TRUE(misses.empty()) << misses.front();
}

// The module is restarted with the variable set so that debug output is on from the start. The
// variable is then unset so later tests do not inherit it. "Ghost" and "ghost" count as one name,
// and the repeated Button(9) miss is logged once, so exactly two lines appear.
TEST_F(SkinEngineTest, WithDebugOutputEachMissedNameIsLoggedOnce) {
  StopSkinModule();
  setenv("BRANTWELL_DEBUG_OUTPUT", "1", 1);
  StartSkinModule();
  unsetenv("BRANTWELL_DEBUG_OUTPUT");
  WriteSkin("Controls.xml", R"(<Skin><Item name="Button"><Part/></Item></Skin>)");
  UseFolder();
  diagnostics.clear();
  SkinEngine->GetSkinItem("Ghost");
  SkinEngine->GetSkinItem("ghost");
  SkinEngine->GetSkinPart("Button", 9);
  SkinEngine->GetSkinPart("Button", 9);
  ASSERT_EQ(diagnostics.size(), 2u);
  EXPECT_EQ(diagnostics[0], "Skin item not found: Ghost");
  EXPECT_EQ(diagnostics[1], "Skin part not found: Button(9)");
}

struct Recorder : TWinControl {
  explicit Recorder(std::vector<std::string>* log, std::string name) : TWinControl(nullptr), m_log(log), m_name(std::move(name)) {}
  // Each control logs its name before passing the message on, so the log order is the order in
  // which the broadcast reached the controls.
  void WndProc(TMessage& message) override {
    if (message.Msg == CM_SKINCHANGED) m_log->push_back(m_name);
    TWinControl::WndProc(message);
  }
  std::vector<std::string>* m_log;
  std::string m_name;
};

// root's children are a and b, and a1 is a child of a. A depth-first visit with parents first
// gives root, a, a1, b. The children are detached from their parents, deepest first, before the
// locals go out of scope.
TEST(SkinBroadcast, ParentsBeforeChildrenDepthFirst) {
  std::vector<std::string> log;
  Recorder root(&log, "root"), a(&log, "a"), a1(&log, "a1"), b(&log, "b");
  a.SetParent(&root);
  a1.SetParent(&a);
  b.SetParent(&root);
  TFSSkinEngine::BroadcastSkinChanged(&root);
  EXPECT_EQ(log, (std::vector<std::string>{"root", "a", "a1", "b"}));
  b.SetParent(nullptr);
  a1.SetParent(nullptr);
  a.SetParent(nullptr);
}

}  // namespace
