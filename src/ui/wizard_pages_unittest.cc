// The native pages built from the launcher's own resources, in-process:
// their fonts and links, their commands and results, and the progress
// dialog's worker.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "core/base/build_constants.h"
#include "core/progress/operation.h"
#include "installer/install_state/product_key.h"
#include "platform/message_pump.h"
#include "platform/progress/operation_mailbox.h"
#include "platform/tstrings_win.h"
#include "resource_ids.h"
#include "support/launcher_module.h"
#include "support/log_capture.h"
#include "support/scratch_registry.h"
#include "support/ui_languages.h"
#include "ui/completion_dialogs.h"
#include "ui/setup_progress_dialog.h"
#include "ui/wizard_dialogs.h"
#include "ui/wizard_look.h"

namespace ui {
namespace {

using test_support::ScopedLogCapture;

// Dispatches this thread's messages until `done` or the time is up.
template <class Condition>
bool pumpUntil(Condition done, int milliseconds = 5000) {
  // The steady clock keeps the limit right even if the system time is changed during the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    dispatchPendingMessages();
    // Tested after dispatching and before the deadline, so a condition met by the last messages
    // still counts.
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Waits on no handles, only for input: a new message ends the wait at once, and the 10 ms
    // limit lets conditions be tested again that change without a message to this thread.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

// Text beyond 1023 characters is cut, and a window without text, or a null one, gives an empty
// string.
std::wstring windowText(HWND window) {
  wchar_t text[1024] = L"";
  GetWindowTextW(window, text, 1024);
  return text;
}

// The rows pin three rules. Japan gets its own face at any level; Korea, China and Taiwan keep
// "Mox Sans" at level 2 and above, where Germany changes between 1 and 2; and the whole name is
// compared, so "South Korea" is not taken for "Korea".
TEST(DialogFontTest, FaceFollowsTheCountryAndTheWindowsVersion) {
  const struct {
    const char* country;
    int osLevel;
    const char* face;
  } cases[] = {
      {"Japan", 1, "MS UI Gothic"},     {"JAPAN", 6, "MS UI Gothic"},
      {"Korea", 6, "Mox Sans"},         {"china", 3, "Mox Sans"},
      {"Taiwan", 2, "Mox Sans"},        {"Germany", 1, "Mox Sans"},
      {"United States", 0, "Mox Sans"}, {"Germany", 2, "Segoe UI"},
      {"United States", 6, "Segoe UI"}, {"South Korea", 6, "Segoe UI"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.face, dialogFontFace(c.country, c.osLevel)) << c.country << " " << c.osLevel;
  }
}

// A window with one SysLink control, as a page has.
class LinkTest : public testing::Test {
 protected:
  void SetUp() override {
    // The SysLink class has to be registered first, or creating the control in link() fails.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LINK_CLASS};
    ASSERT_TRUE(InitCommonControlsEx(&controls));
    // Never shown: a hidden parent is enough to hold the control and give it a place. Its width of
    // 600 is what the centring is measured against.
    parent_ = CreateWindowExW(0, L"STATIC", L"page", WS_POPUP, 0, 0, 600, 200, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(nullptr, parent_);
  }
  void TearDown() override { DestroyWindow(parent_); }
  // The control starts as wide as the parent, so any shrinking is visible in its width. It is a
  // child window and goes when TearDown destroys the parent.
  HWND link(const wchar_t* text) {
    return CreateWindowExW(0, WC_LINK, text, WS_CHILD | WS_VISIBLE, 0, 40, 600, 20, parent_,
                           nullptr, nullptr, nullptr);
  }
  static RECT placeIn(HWND control, HWND parent) {
    RECT rect{};
    GetWindowRect(control, &rect);
    // GetWindowRect answers in screen coordinates. A RECT has the layout of two POINTs, so both
    // corners are converted in one call.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }
  HWND parent_ = nullptr;
};

TEST_F(LinkTest, MarkedPartBecomesTheLinkAndTheLineIsCentred) {
  const HWND control = link(L"Click <l>here</l> for more.");
  ASSERT_NE(nullptr, control);
  EXPECT_TRUE(MakeLink4SysLinkCtrl(control, "https://www.quorsoft.example/data/"));
  EXPECT_EQ(L"Click <A HREF=\"https://www.quorsoft.example/data/\">here</A> for more.",
            windowText(control));
  const RECT rect = placeIn(control, parent_);
  EXPECT_LT(rect.right - rect.left, 600);
  EXPECT_EQ(40, rect.top);
  // The middle of a 600 wide parent is 300. One pixel is allowed for halving odd widths: a control
  // 151 wide placed at 224 ends at 375, and (224 + 375) / 2 gives 299.
  EXPECT_LE(std::abs((rect.left + rect.right) / 2 - 300), 1);
}

// Three refusals: a text with only the opening tag, an empty URL and a null control. The first
// must leave the text as it was and name both the URL and the text in the log.
TEST_F(LinkTest, TextWithoutBothTagsOrMissingArgumentsIsRefused) {
  ScopedLogCapture log;
  const HWND control = link(L"Click <l>here for more.");
  EXPECT_FALSE(MakeLink4SysLinkCtrl(control, "https://x.example/"));
  EXPECT_EQ(L"Click <l>here for more.", windowText(control));
  EXPECT_TRUE(
      log.contains("Cannot find open/close tag(s): , url='https://x.example/', text='Click "
                   "<l>here for more.'"))
      << log.text();
  EXPECT_FALSE(MakeLink4SysLinkCtrl(control, ""));
  EXPECT_FALSE(MakeLink4SysLinkCtrl(nullptr, "https://x.example/"));
  EXPECT_NE(std::string::npos, log.text().find("Wrong params: wnd="));
}

// Answers the next "Quor Setup" question box of this process with `button`.
class BoxAnswer {
 public:
  // A thread of its own is needed because the test's thread is stuck inside the question box until
  // somebody answers it. It looks every 10 ms, at most 500 times, so it gives up after about 5
  // seconds.
  explicit BoxAnswer(int button)
      : thread_([this, button] {
          for (int i = 0; i < 500 && !stop_; ++i) {
            const HWND box = FindWindowW(L"#32770", L"Quor Setup");
            if (box != nullptr && IsWindowVisible(box)) {
              // The static text of a message box has the id 0xFFFF. It is read before the answer
              // is posted, since the box closes on the answer.
              text_ = windowText(GetDlgItem(box, 0xFFFF));
              PostMessageW(box, WM_COMMAND, button, 0);
              // Set after text_ is written, so whoever sees answered() true can read text()
              // without a lock.
              answered_ = true;
              return;
            }
            Sleep(10);
          }
        }) {}
  ~BoxAnswer() {
    // Ends the polling when no box ever came; the join then keeps the thread from touching members
    // that are already gone.
    stop_ = true;
    thread_.join();
  }
  bool answered() const { return answered_; }
  const std::wstring& text() const { return text_; }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> answered_{false};
  std::wstring text_;
  // Declared last so that the flags and the text exist before the thread starts to use them.
  std::thread thread_;
};

// The pages of the built launcher, with HKEY_LOCAL_MACHINE of this process
// pointed at a scratch key.
class PagesTest : public test_support::LauncherModuleTest {
 protected:
  void SetUp() override {
    // The base has to run first: it is what makes the launcher's module available to instance().
    LauncherModuleTest::SetUp();
    INITCOMMONCONTROLSEX controls{sizeof controls, 0xFF | ICC_LINK_CLASS};
    InitCommonControlsEx(&controls);
    machine_ = scratch_.machine();
  }
  HINSTANCE instance() const { return reinterpret_cast<HINSTANCE>(module_); }

  test_support::ScopedScratchMachine scratch_;
  HKEY machine_ = nullptr;
};

TEST_F(PagesTest, WelcomeInstallKeepsTheCheckBox) {
  // Starts from both states and flips the box each time, so the final value can only come from
  // reading the box on Install and not from what the constructor was given.
  for (bool ticked : {false, true}) {
    CWelcomeDialog page(instance(), ticked);
    ASSERT_TRUE(page.createModeless(nullptr));
    EXPECT_EQ(ticked, IsDlgButtonChecked(page.hwnd(), IDC_CHANGE_FOLDER_CHECK) == BST_CHECKED);
    EXPECT_EQ(L"Welcome to Quor", windowText(page.item(IDC_WELCOME_TITLE)));
    EXPECT_NE(std::wstring::npos,
              windowText(page.item(IDC_LINK_LICENSE)).find(L"<A HREF=\"https://"));
    CheckDlgButton(page.hwnd(), IDC_CHANGE_FOLDER_CHECK, ticked ? BST_UNCHECKED : BST_CHECKED);
    // Sent, not posted: the page has handled the click and destroyed its window by the time this
    // returns.
    SendMessageW(page.hwnd(), WM_COMMAND, IDOK, 0);
    // Read from the object after its window has gone, just as ShowWelcomeDialog reads it.
    EXPECT_EQ(!ticked, page.changeFolder());
    EXPECT_EQ(nullptr, page.hwnd());  // ended
  }
}

TEST_F(PagesTest, LinkClicksOpenTheAddressAndThePageStays) {
  CWelcomeDialog page(instance(), false);
  ASSERT_TRUE(page.createModeless(nullptr));
  // NM_CLICK is the mouse and NM_RETURN the keyboard; a page has to treat both as opening the
  // link.
  for (UINT code : {static_cast<UINT>(NM_CLICK), static_cast<UINT>(NM_RETURN)}) {
    NMLINK link{};
    link.hdr.hwndFrom = page.item(IDC_LINK_DATA);
    link.hdr.idFrom = IDC_LINK_DATA;
    link.hdr.code = code;
    // An address no browser gets: the refusal names it, so it reached the
    // browser start.
    wcscpy(link.item.szUrl, L"ftp://clicked.example/");
    ScopedLogCapture log;
    SendMessageW(page.hwnd(), WM_NOTIFY, IDC_LINK_DATA, reinterpret_cast<LPARAM>(&link));
    EXPECT_NE(std::string::npos,
              log.text().find("not an http or https address: 'ftp://clicked.example/'"))
        << log.text();
    // A link is not an answer to the page, so the window must still be there.
    EXPECT_NE(nullptr, page.hwnd());
  }
}

TEST_F(PagesTest, WelcomeCancelAsksFirstAndWritesNothing) {
  CWelcomeDialog page(instance(), false);
  ASSERT_TRUE(page.createModeless(nullptr));
  {
    // Started before the command is sent, because the send does not return until the box is
    // answered. Each answer has its own block, so the first thread has been joined before the
    // second one starts looking for a box.
    BoxAnswer no(IDNO);
    SendMessageW(page.hwnd(), WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(no.answered());
    EXPECT_EQ(tstrings::toUtf16(std::string("Are you sure you want to cancel Quor ") +
                                build_constants::kProductVersion + " installation?"),
              no.text());
  }
  ASSERT_NE(nullptr, page.hwnd());  // still open
  {
    BoxAnswer yes(IDYES);
    SendMessageW(page.hwnd(), WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(yes.answered());
  }
  EXPECT_EQ(nullptr, page.hwnd());
  // The page only answers; the run records the decline.
  HKEY product = nullptr;
  // The scratch machine starts without this key, so failing to open it shows that the page has
  // written no product key.
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(machine_, kProductKeyPath, 0, KEY_READ, &product));
}

TEST_F(PagesTest, DestinationFolderChangeNextAndBack) {
  int picks = 0;
  std::vector<std::string> startedAt;
  // The picker refuses the first time and picks a folder the second time, recording where it was
  // started in both cases. The folder has a non-ASCII letter, so the conversions between UTF-8 and
  // UTF-16 are exercised as well.
  CChangeFolder page(instance(), "C:\\Given\\Quor\\", false, [&](HWND, std::string& folder) {
    startedAt.push_back(folder);
    if (++picks == 1) return false;  // cancelled: nothing changes
    folder = u8"D:\\Programme f\u00fcr alle";
    return true;
  });
  // The product's own folder below the one picked.
  const std::string chosen = u8"D:\\Programme f\u00fcr alle\\Quor\\qpk" +
                             std::string(build_constants::kProductVersion) + "\\";
  ASSERT_TRUE(page.createModeless(nullptr));
  EXPECT_EQ(L"C:\\Given\\Quor\\", windowText(page.item(IDC_FOLDER_PATH)));
  EXPECT_TRUE(IsWindowVisible(page.item(IDC_BACK_BUTTON)));
  ScopedLogCapture log;
  SendMessageW(page.hwnd(), WM_COMMAND, IDC_CHANGE_BUTTON, 0);
  // The refused pick must leave the folder alone, which is also why the second start recorded
  // below is the same as the first.
  EXPECT_EQ("C:\\Given\\Quor\\", page.folder());
  SendMessageW(page.hwnd(), WM_COMMAND, IDC_CHANGE_BUTTON, 0);
  EXPECT_EQ(chosen, page.folder());
  EXPECT_EQ(tstrings::toUtf16(chosen), windowText(page.item(IDC_FOLDER_PATH)));
  // The page logs the line with "\n"; the captured log has it as "\r\n".
  EXPECT_TRUE(log.contains("Selected Folder: " + chosen + "\r\n")) << log.text();
  // The browser starts where the page is.
  EXPECT_EQ((std::vector<std::string>{"C:\\Given\\Quor\\", "C:\\Given\\Quor\\"}), startedAt);
  // The page disables itself while the picker is open and has to be usable again afterwards.
  EXPECT_TRUE(IsWindowEnabled(page.hwnd()));
  SendMessageW(page.hwnd(), WM_COMMAND, IDC_BACK_BUTTON, 0);
  EXPECT_EQ(nullptr, page.hwnd());

  // Given no folder, the page itself does not look for a default; ShowChangeFolderDialog does that
  // before making the page.
  CChangeFolder withoutBack(instance(), "", true);
  ASSERT_TRUE(withoutBack.createModeless(nullptr));
  EXPECT_FALSE(IsWindowVisible(withoutBack.item(IDC_BACK_BUTTON)));
}

// (Which view's Program Files, the package's kind's, the scenarios show:
// the scratch machine is one for both views.)
TEST_F(PagesTest, DefaultFolderIsBelowProgramFiles) {
  // The scratch machine has no such key yet, so this goes through the exception path.
  EXPECT_EQ("", defaultDestinationFolder());
  const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
  const char* programFiles = "C:\\Program Files (x86)";
  // The length includes the terminating zero, without which the value would be refused.
  ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(machine_, key, "ProgramFilesDir", REG_SZ, programFiles,
                                           static_cast<DWORD>(strlen(programFiles) + 1)));
  EXPECT_EQ(
      std::string("C:\\Program Files (x86)\\Quor\\qpk") + build_constants::kProductVersion + "\\",
      defaultDestinationFolder());
  // Without its terminating zero the value does not count.
  ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(machine_, key, "ProgramFilesDir", REG_SZ, "C:\\PF", 4));
  // Four bytes of the text are stored, "C:\P" without a zero, so the check of the last character
  // turns it down.
  EXPECT_EQ("", defaultDestinationFolder());
  const DWORD number = 5;
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetKeyValueA(machine_, key, "ProgramFilesDir", REG_DWORD, &number, sizeof number));
  // Four bytes would pass the checks on the size, so it is the type alone that refuses this value.
  EXPECT_EQ("", defaultDestinationFolder());
}

TEST_F(PagesTest, ProgressDialogShowsItselfFromItsWorkerAndStopsPromptly) {
  CSetupProgressDialog dialog(instance());
  ASSERT_TRUE(dialog.createModeless(GetDesktopWindow()));
  EXPECT_TRUE(dialog.hasWorker());
  // Hidden at creation; the worker shows it.
  ASSERT_TRUE(pumpUntil([&] { return IsWindowVisible(dialog.hwnd()) != FALSE; }));
  EXPECT_FALSE(GetWindowLongPtrW(dialog.hwnd(), GWL_STYLE) & WS_MAXIMIZEBOX);
  const HWND bar = dialog.item(IDC_PROGRESS_BAR);
  // With FALSE, PBM_GETRANGE answers the upper end of the range. The test waits for it because the
  // dialog may set the bar up only after it has become visible.
  ASSERT_TRUE(pumpUntil([&] { return SendMessageW(bar, PBM_GETRANGE, FALSE, 0) == 1000; }));

  dialog.setValue(250);
  // value() changes at once, while the bar follows later; that is why the one is compared directly
  // and the other waited for.
  EXPECT_EQ(250u, dialog.value());
  ASSERT_TRUE(pumpUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) == 250; }));
  dialog.setValue(5000);
  // A value above the range is limited to its end: 5000 becomes 1000.
  EXPECT_EQ(1000u, dialog.value());
  ASSERT_TRUE(pumpUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) == 1000; }));
  // A succeeded installation shows the bar full, and nothing takes it back.
  dialog.setValue(400);
  // The bar has to be seen going back to 400 first; otherwise the full bar checked below could be
  // left over from the 1000 before.
  ASSERT_TRUE(pumpUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) == 400; }));
  // Not waited for, so fill() meets a value that the bar may not have shown yet and has to win
  // over it.
  dialog.setValue(600);
  dialog.fill();
  dialog.awaitFullSeen();
  // Compared without pumping: once awaitFullSeen() has returned, the bar must already be full.
  EXPECT_EQ(1000, SendMessageW(bar, PBM_GETPOS, 0, 0));
  dialog.setValue(700);
  // After fill() a new value is ignored even in the stored number, not just on the bar.
  EXPECT_EQ(1000u, dialog.value());
  (void)pumpUntil([] { return false; }, 200);
  // The 200 ms of pumping above give a late update the time to arrive and spoil the full bar.
  EXPECT_EQ(1000, SendMessageW(bar, PBM_GETPOS, 0, 0));

  // An operation posted, then the window destroyed: the worker ends within
  // a poll or two and the mailbox is cleared.
  progress::ClientOperation(progress::kOperationMailboxName).post(1);
  const auto start = std::chrono::steady_clock::now();
  dialog.destroy();
  // Destroying the window includes waiting for the worker, so the time taken by this one call
  // shows how quickly the worker stops.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
  EXPECT_FALSE(dialog.hasWorker());
  EXPECT_EQ(progress::Operation(0, progress::Operation::Invalid),
            progress::ClientOperation(progress::kOperationMailboxName).read());
}

// --- every page in every language ---------------------------------------

// A page of template 112, which no code of the launcher shows.
class UpdatePage : public NativeDialog {
 public:
  // Adds nothing to the base class, whose default handlers are enough to create the page and
  // measure its texts.
  explicit UpdatePage(HINSTANCE instance)
      : NativeDialog(instance, IDD_WELCOME_UPDATE, templateLanguage(instance, IDD_WELCOME_UPDATE)) {
  }
};

// What is wrong with the texts of a page: a text wider or taller than its
// control, or an accelerator used twice.
std::vector<std::string> textProblems(HWND page) {
  std::vector<std::string> problems;
  std::map<wchar_t, int> accelerators;
  for (HWND child = GetWindow(page, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t className[32] = L"";
    GetClassNameW(child, className, 32);
    std::wstring text = windowText(child);
    const int id = GetDlgCtrlID(child);
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    const bool link = _wcsicmp(className, WC_LINK) == 0;
    const bool button = _wcsicmp(className, L"Button") == 0;
    // Only links, buttons and static texts are measured; a progress bar, for example, has no text
    // to fit.
    if (!link && !button && _wcsicmp(className, L"Static") != 0) continue;
    if (text.empty()) continue;
    // DT_CALCRECT makes DrawTextW compute the space needed without drawing anything.
    UINT flags = DT_CALCRECT;
    if (link) {
      // The plain text: the markup is not drawn.
      for (const wchar_t* tag : {L"</A>", L"<l>", L"</l>"}) {
        for (std::size_t at; (at = text.find(tag)) != std::wstring::npos;)
          text.erase(at, wcslen(tag));
      }
      const std::size_t open = text.find(L"<A HREF=");
      // Removes from "<A HREF=" up to and including the next ">". Together with the loop above,
      // `Click <A HREF="u">here</A>` is measured as "Click here".
      if (open != std::wstring::npos) text.erase(open, text.find(L'>', open) + 1 - open);
      flags |= DT_SINGLELINE | DT_NOPREFIX;
    } else if (button) {
      flags |= DT_SINGLELINE;
      // A letter after "&" is an accelerator, while "&&" is a plain ampersand. Going on two
      // characters further skips both halves of a pair: "&Next && go" counts only "n". Letters are
      // lowered first, since "&N" and "&n" are the same key.
      for (std::size_t at = text.find(L'&'); at != std::wstring::npos && at + 1 < text.size();
           at = text.find(L'&', at + 2)) {
        if (text[at + 1] != L'&') ++accelerators[static_cast<wchar_t>(towlower(text[at + 1]))];
      }
    } else {
      // Static texts wrap, so it is mostly their height that can run out. An ampersand counts as a
      // drawn character only where the control has SS_NOPREFIX.
      flags |= DT_WORDBREAK | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
    }
    RECT client{};
    GetClientRect(child, &client);
    int room = client.right;
    // These bits mean a button type only for buttons; for other classes they mean something else,
    // hence the test of `button` below.
    const LONG kind = style & BS_TYPEMASK;
    if (button && (kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX)) {
      // The check mark and the gap beside it take their share of the width before the text begins.
      room -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
    } else if (button) {
      room -= 6;  // the button's frame
    }
    // The control's width goes in as the width to wrap at. DrawTextW then sets the bottom to the
    // height needed, and widens the right side when a single word does not fit.
    RECT measured{0, 0, client.right, 0};
    HDC dc = GetDC(child);
    // A fresh device context has the default font, so the control's own has to be selected for the
    // measurement to match the screen.
    const HGDIOBJ previous =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(child, WM_GETFONT, 0, 0)));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured, flags);
    // The font belongs to the page, so the context gets its earlier one back before it is
    // released.
    SelectObject(dc, previous);
    ReleaseDC(child, dc);
    if (measured.right > room || measured.bottom > client.bottom) {
      problems.push_back("control " + std::to_string(id) + " \"" + tstrings::toUtf8(text) +
                         "\" needs " + std::to_string(measured.right) + "x" +
                         std::to_string(measured.bottom) + ", has " + std::to_string(room) + "x" +
                         std::to_string(client.bottom));
    }
  }
  for (const auto& [key, count] : accelerators) {
    if (count > 1) {
      problems.push_back("accelerator '" + tstrings::toUtf8(std::wstring(1, key)) + "' used " +
                         std::to_string(count) + " times");
    }
  }
  return problems;
}

TEST_F(PagesTest, EveryPageInEveryLanguageFitsItsTexts) {
  for (const test_support::UiLanguage& language : test_support::uiLanguages()) {
    SCOPED_TRACE(language.locale.name());
    for (int id : {IDD_WELCOME, IDD_WELCOME_UPDATE, IDD_CHANGE_FOLDER, IDD_SETUP_PROGRESS,
                   IDD_SETUP_COMPLETE, IDD_SETUP_INCOMPLETE, IDD_PLUGIN_DISABLED,
                   IDD_RESTORE_SECURITY_PROMPTS}) {
      EXPECT_NE(nullptr, FindResourceExW(module_, MAKEINTRESOURCEW(5), MAKEINTRESOURCEW(id),
                                         language.resourceLanguage))
          << "template " << id;
    }
    // Every string the pages use, in the table of this language.
    for (unsigned id :
         {IDS_LICENSE_URL, IDS_DATA_URL, IDS_WELCOME_TITLE, IDS_WELCOME_TEXT, IDS_CANCEL_QUESTION,
          IDS_SETUP_CAPTION, IDS_BROWSE_FOLDER_TITLE, IDS_COMPLETE_TITLE, IDS_RESTART_CAPTION,
          IDS_RESTART_QUESTION, IDS_UPDATE_SETTINGS_URL, IDS_HELP_CENTER_URL, IDS_ERROR_CODE,
          IDS_RESTORE_PROMPTS_URL, IDS_RESTART_WINDOWS_TEXT}) {
      // String resources are stored in blocks of 16 ids, numbered from 1: id 35, for example, is
      // in block 35 / 16 + 1 = 3.
      const HRSRC block = FindResourceExW(module_, MAKEINTRESOURCEW(6),
                                          MAKEINTRESOURCEW(id / 16 + 1), language.resourceLanguage);
      EXPECT_NE(nullptr, block) << "string " << id;
    }

    // Set before the pages are made, because their constructors already choose the template by
    // language, and kept until the end of this round, because the texts are loaded when the
    // windows are created.
    ScopedPageLanguage pages(language.locale.langId());
    std::vector<std::unique_ptr<NativeDialog>> list;
    list.push_back(std::make_unique<CWelcomeDialog>(instance(), false));
    list.push_back(std::make_unique<UpdatePage>(instance()));
    const std::string folder =
        std::string("C:\\Program Files (x86)\\Quor\\qpk") + build_constants::kProductVersion + "\\";
    list.push_back(std::make_unique<CChangeFolder>(instance(), folder, false));
    list.push_back(std::make_unique<CSetupProgressDialog>(instance()));
    // The pages after the run, with every optional part shown.
    SetupCompleteData everything;
    // With every optional part switched on, the page shows the most text it can be asked to fit.
    everything.hasPreviousPane = everything.showVerifyText = everything.showSecurityText =
        everything.offerBrowserRestart = true;
    RestoreChoice choice;
    choice.hasPreviousPane = true;
    list.push_back(std::make_unique<CSetupComplete>(instance(), everything));
    // After a package that needs Windows restarted.
    SetupCompleteData restartWindows;
    restartWindows.showWindowsRestartText = true;
    list.push_back(std::make_unique<CSetupComplete>(instance(), restartWindows));
    list.push_back(std::make_unique<CSetupCompleteError>(instance(), 1603));
    list.push_back(std::make_unique<CQuorPluginDialog>(instance()));
    list.push_back(std::make_unique<CRestoreSecurityDialog>(instance(), choice));
    for (auto& page : list) {
      // One window at a time: each page is created, measured and destroyed before the next one
      // comes up.
      ASSERT_TRUE(page->createModeless(nullptr));
      const std::wstring caption = windowText(page->hwnd());
      for (const std::string& problem : textProblems(page->hwnd())) {
        // Records the failure and carries on, so a single run lists every text that does not fit,
        // in every language.
        ADD_FAILURE() << tstrings::toUtf8(caption) << ": " << problem;
      }
      page->destroy();
    }
    // For languages other than English (United States), the caption and title must differ from the
    // English ones; a silent fallback to the English resources would show up here.
    if (language.locale.langId() != 0x0409) {
      CWelcomeDialog welcome(instance(), false);
      ASSERT_TRUE(welcome.createModeless(nullptr));
      EXPECT_NE(L"Quor Setup - Welcome", windowText(welcome.hwnd()));
      EXPECT_NE(L"Welcome to Quor", windowText(welcome.item(IDC_WELCOME_TITLE)));
    }
  }
}

}  // namespace
}  // namespace ui
