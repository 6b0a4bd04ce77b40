/*
 * Drives Dialog against fake browsers and checks its results, load states, exceptions and window
 * changes. Some tests block in showModal() while a cue thread waits for the fake to have opened
 * enough URLs and then raises the page's events; others let the fake complete its loads itself and
 * just call show(). A cue must be started before the blocking call it answers. The fixture's
 * installer owns the fakes, so pointers from waitFor() hold until the fixture is destroyed, after
 * TearDown() has joined the cue threads.
 */
#include "html/dialog.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "html/fake_browser_control.h"
#include "support/log_capture.h"

namespace {

using ui::Dialog;
using ui::FakeBrowserControl;

// Milliseconds, as an upper bound: waitFor() returns soon after its condition holds, so a passing
// test does not spend this time.
constexpr unsigned long kWait = 10000;

ui::DialogContext context() {
  ui::DialogContext c;
  c.locale = "pt_BR";
  // Ends in a slash because the page name follows it directly in the address that urls() is
  // expected to report.
  c.baseUrl = "res://C:%5Ctest%5Csetup.exe/";
  return c;
}

class TestDialog : public Dialog {
 public:
  TestDialog() : Dialog("quorscrub.html", context()) {}
  using Dialog::setLoadTimeout;
  using Dialog::window;
};

class DialogTest : public testing::Test {
 protected:
  // Runs `cue` on a thread of its own (the page's side) while the test's
  // thread waits in the dialog.
  template <class F>
  void cue(F f) {
    // The thread starts here, so whatever `f` captures by reference must outlive its use on that
    // thread.
    cues_.emplace_back(std::move(f));
  }
  void TearDown() override {
    // Joined before the members are destroyed, so the fakes outlive the cues that use them;
    // destroying a std::thread that is still joinable would terminate the process.
    for (auto& t : cues_) t.join();
  }

  FakeBrowserControl::Installer fakes_;
  std::vector<std::thread> cues_;
};

TEST_F(DialogTest, PageEventsPostTheirResults) {
  const struct {
    const char* event;
    int result;
  } cases[] = {{"next", Dialog::kNext}, {"back", Dialog::kBack}, {"cancel", Dialog::kClose}};
  TestDialog dialog;
  std::size_t opens = 0;
  for (const auto& c : cases) {
    ++opens;
    // `opens` is copied because the loop increments it while an earlier cue may still be running.
    // It is the fake's running total: the third showing waits for three URLs, not one.
    cue([&, opens] {
      FakeBrowserControl* fake = FakeBrowserControl::waitFor(1, opens, kWait);
      ASSERT_NE(nullptr, fake);
      fake->raiseLoadComplete();
      fake->raiseEvent(c.event, {});
    });
    EXPECT_EQ(c.result, dialog.showModal()) << c.event;
    // The window survives, hidden, until the dialog goes.
    ASSERT_NE(nullptr, dialog.window().hwnd());
    EXPECT_FALSE(IsWindowVisible(dialog.window().hwnd()));
  }
  // A timeout of 0 still looks once, which is enough because all three loads have been recorded by
  // now.
  FakeBrowserControl* fake = FakeBrowserControl::waitFor(1, 3, 0);
  ASSERT_NE(nullptr, fake);
  EXPECT_EQ(std::vector<std::string>(3, "res://C:%5Ctest%5Csetup.exe/quorscrub.html"),
            fake->urls());
  EXPECT_EQ(1u, FakeBrowserControl::count());
  EXPECT_EQ("pt_BR", dialog.getLocale());
}

TEST_F(DialogTest, AResultPostedBeforeTheLoadCompletesIsKept) {
  TestDialog dialog;
  cue([] {
    FakeBrowserControl* fake = FakeBrowserControl::waitFor(1, 1, kWait);
    ASSERT_NE(nullptr, fake);
    // Each raise returns after the UI thread has run the handler, so the result is posted strictly
    // before the load completes.
    fake->raiseEvent("next", {});
    fake->raiseLoadComplete();
  });
  EXPECT_EQ(Dialog::kNext, dialog.showModal());
  EXPECT_EQ(Dialog::kLoaded, dialog.loadState());
}

TEST_F(DialogTest, ALoadedPageIsShownAgainWithoutWaitingForItsLoad) {
  TestDialog dialog;
  cue([] {
    FakeBrowserControl* fake = FakeBrowserControl::waitFor(1, 1, kWait);
    ASSERT_NE(nullptr, fake);
    fake->raiseLoadComplete();
    fake->raiseEvent("next", {});
    // The second showing navigates again; the result ends it although
    // that load never completes.
    fake = FakeBrowserControl::waitFor(1, 2, kWait);
    ASSERT_NE(nullptr, fake);
    fake->raiseEvent("back", {});
  });
  EXPECT_EQ(Dialog::kNext, dialog.showModal());
  EXPECT_EQ(Dialog::kBack, dialog.showModal());
}

TEST_F(DialogTest, APageThatFailsOrNeverLoadsMakesShowThrow) {
  {
    TestDialog dialog;
    cue([] {
      FakeBrowserControl* fake = FakeBrowserControl::waitFor(1, 1, kWait);
      ASSERT_NE(nullptr, fake);
      fake->raiseNavigateError(-2146697211);
    });
    EXPECT_THROW(dialog.showModal(), std::runtime_error);
  }
  {
    TestDialog dialog;
    // Auto-complete is off and no cue serves this dialog, so its load stays incomplete until the
    // timeout ends show().
    dialog.setLoadTimeout(300);
    EXPECT_THROW(dialog.show(), std::runtime_error);
    EXPECT_EQ(Dialog::kNotLoaded, dialog.loadState());
  }
  {
    test_support::ScopedLogCapture log;
    // Has to precede show(), which creates the control; the first createControl() uses the flag
    // up.
    FakeBrowserControl::failNextCreate();
    TestDialog dialog;
    EXPECT_THROW(dialog.show(), std::runtime_error);
    EXPECT_TRUE(log.contains("BrowserControl::createControl failed"));
    EXPECT_EQ(nullptr, dialog.window().hwnd());
  }
}

TEST_F(DialogTest, TwoDialogsShareTheUiThread) {
  // A timer on the UI thread now completes each load, so show() needs no cue thread.
  FakeBrowserControl::setAutoComplete(true);
  TestDialog first, second;
  first.show();
  second.show();
  ASSERT_NE(nullptr, first.window().hwnd());
  ASSERT_NE(nullptr, second.window().hwnd());
  EXPECT_EQ(GetWindowThreadProcessId(first.window().hwnd(), nullptr),
            GetWindowThreadProcessId(second.window().hwnd(), nullptr));
  EXPECT_TRUE(IsWindowVisible(first.window().hwnd()));
  EXPECT_EQ(Dialog::kLoaded, first.loadState());
  first.hide();
  EXPECT_FALSE(IsWindowVisible(first.window().hwnd()));
}

TEST_F(DialogTest, WindowPropertiesAndScripts) {
  FakeBrowserControl::setAutoComplete(true);
  TestDialog dialog;
  dialog.show();
  FakeBrowserControl* fake = FakeBrowserControl::waitFor(1, 1, kWait);
  ASSERT_NE(nullptr, fake);
  const HWND hwnd = dialog.window().hwnd();
  test_support::ScopedLogCapture log;

  // The literal is split because "b" and "e" are hex digits and would be read as part of the \xBC
  // escape. C3 BC is the UTF-8 form of U+00FC, the character expected in the wide title below.
  fake->raiseWindowProp("title", {"Quor \xC3\xBC"
                                  "bersicht"});
  wchar_t title[64] = {};
  GetWindowTextW(hwnd, title, 64);
  EXPECT_EQ(std::wstring(L"Quor \u00FCbersicht"), title);
  // Property names match in any letter case, while the log uses one fixed spelling. Too few values
  // are logged and do not throw.
  fake->raiseWindowProp("TITLE", {});
  EXPECT_TRUE(log.contains("setWindowProp(Title): requires 1 params"));

  fake->raiseWindowProp("Size", {"420", "300"});
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  EXPECT_EQ(420, rect.right - rect.left);
  EXPECT_EQ(300, rect.bottom - rect.top);
  EXPECT_TRUE(log.contains("setWindowProp(Size): 420 x 300"));
  fake->raiseWindowProp("size", {"1"});
  EXPECT_TRUE(log.contains("setWindowProp(Size): requires 2 params"));

  fake->raiseWindowProp("CLOSEBUTTON", {"0"});
  EXPECT_TRUE(GetMenuState(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
  fake->raiseWindowProp("closeButton", {"1"});
  EXPECT_FALSE(GetMenuState(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
  fake->raiseWindowProp("colour", {"red"});
  EXPECT_TRUE(log.contains("setWindowProp: unexpected prop: 'colour'"));

  // Links open only web addresses; an "a" event needs its address.
  fake->raiseEvent("a", {"file:///C:/windows/system32/calc.exe"});
  // The handler's own exception stays on the UI thread, where it is logged; the caller gets the
  // runtime_error of runAction(). That is why the original text is looked up in the log.
  EXPECT_THROW(fake->raiseEvent("a", {}), std::runtime_error);
  EXPECT_NE(std::string::npos, log.text().find("no parameter at the given position"));
  fake->raiseEvent("unknown", {"x"});
  // The trace line can be demanded only when the logger accepts that level.
  EXPECT_TRUE(log.contains("Dialog::onEvent(unknown)") || !logAccepts(LogLevel::Trace));

  dialog.window().execJScript("addListItem('9.1.0_4', '1');");
  EXPECT_EQ(std::vector<std::string>{"addListItem('9.1.0_4', '1');"}, fake->scripts());
}

TEST_F(DialogTest, DestroyingTwiceOrANeverCreatedWindowDoesNothing) {
  ui::BrowserWindow never;
  never.destroy();
  never.destroy();
  EXPECT_THROW(never.execJScript("x()"), std::logic_error);

  FakeBrowserControl::setAutoComplete(true);
  TestDialog dialog;
  dialog.show();
  FakeBrowserControl* fake = FakeBrowserControl::waitFor(1, 1, kWait);
  ASSERT_NE(nullptr, fake);
  // Saved now because hwnd() is null after destroy(), and IsWindow() needs the old handle.
  const HWND hwnd = dialog.window().hwnd();
  dialog.window().destroy();
  EXPECT_EQ(nullptr, dialog.window().hwnd());
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(fake->destroyed());
  EXPECT_EQ(nullptr, fake->handler());
  dialog.window().destroy();
  EXPECT_THROW(dialog.window().execJScript("x()"), std::logic_error);
}

}  // namespace
