// The program's pages in the real page host (ui::Dialog over the real
// browser control's hosting) with the browser stand-in on the system's
// script engine: every page in every language loads, runs its scripts
// without a script error and shows its texts; the host's own script runs
// in the page through the document's script object.
#include <gtest/gtest.h>
#include <windows.h>

#include <exdisp.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "core/base/tstrings.h"
#include "html/dialog.h"
#include "html/ui_thread.h"
#include "platform/tstrings_win.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/ui_languages.h"

namespace {

using test_support::readFile;

// Registers the stand-in's class object as the browser control's class on
// the UI thread, whose apartment then creates it directly.
class RegisterStandin : public ipc::Runnable {
 public:
  void run() override {
    const HMODULE library = LoadLibraryW(tstrings::toUtf16(QUOR_STANDIN_PATH).c_str());
    ASSERT_NE(nullptr, library);
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    const auto get = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(library, "DllGetClassObject")));
    ASSERT_NE(nullptr, get);
    IUnknown* factory = nullptr;
    ASSERT_EQ(S_OK, get(CLSID_WebBrowser, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    DWORD cookie = 0;
    ASSERT_EQ(S_OK, CoRegisterClassObject(CLSID_WebBrowser, factory, CLSCTX_INPROC_SERVER,
                                          REGCLS_MULTIPLEUSE, &cookie));
  }
};

struct Page {
  const char* file;
  // A text of the page's that is shown once its texts are in.
  const char* shownId;
};

constexpr Page kPages[] = {
    {"quorscrub.html", "headerText"},         {"quorscrub_versions.html", "description"},
    {"quorscrub_progress.html", "statusLbl"}, {"quorscrub_complete.html", "closeBtn"},
    {"quorscrub_drs.html", "headerText"},
};

// The text of the String `id` in a page's localisation file as the page
// shows it: its references decoded and its access-key marker taken out.
std::string carriedText(const std::string& page, const std::string& locale, const std::string& id) {
  const std::string name = page.substr(0, page.rfind('.')) + "_" + locale + ".wxl";
  const std::string wxl = readFile(std::string(QUOR_SOURCE_DIR) + "/resources/html/wxl/" + name);
  std::smatch match;
  const std::regex element("<String Id=\"" + id + "\"[^>]*>([^<]*)</String>");
  if (!std::regex_search(wxl, match, element)) return "<no " + id + " in " + name + ">";
  std::string text = match[1];
  const std::string entities[][2] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& entity : entities) {
    for (std::size_t at; (at = text.find(entity[0])) != std::string::npos;) {
      text.replace(at, entity[0].size(), entity[1]);
    }
  }
  // A no-break space shows as a space.
  for (std::size_t at; (at = text.find("\xC2\xA0")) != std::string::npos;) text.replace(at, 2, " ");
  const std::size_t marker = text.find('&');
  if (marker != std::string::npos && marker + 1 < text.size()) text.erase(marker, 1);
  return text;
}

class ShownDialog : public ui::Dialog {
 public:
  ShownDialog(const std::string& page, const ui::DialogContext& context) : Dialog(page, context) {}
  // The script's value as text; "<failed: ...>" when the host's run of it
  // failed.
  std::string run(const std::string& script) {
    ScopedVariant value;
    try {
      value = window().execJScript(script);
    } catch (const std::exception& e) {
      return std::string("<failed: ") + e.what() + ">";
    }
    if (V_VT(&value.get()) != VT_BSTR) return "<no text>";
    return tstrings::toUtf8(V_BSTR(&value.get()), SysStringLen(V_BSTR(&value.get())));
  }
};

class StandinPagesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    journal_ = new test_support::ScopedTempDir();
    // Only the stand-in's own test page has steps; the launcher's pages are
    // loaded and asked by the tests themselves.
    const std::string steps = journal_->file("steps.txt");
    test_support::writeFile(steps,
                            "standin_test.html wait before the error, after the error\n"
                            "- click away\n"
                            "- click fragment\n"
                            "- click open\n"
                            "- click field\n"
                            "- key Backspace\n"
                            "- click external\n"
                            "- key Backspace\n");
    SetEnvironmentVariableW(L"QUOR_BROWSER_STEPS", tstrings::toUtf16(steps).c_str());
    thread_ = new ui::UIThread();
    RegisterStandin registration;
    thread_->runAction(&registration);
  }

  static std::string journalText() { return readFile(journal_->file("steps.txt.journal")); }
  // The journal once it has `text`, or after 20 s without it.
  static std::string journalWith(const std::string& text) {
    std::string journal = journalText();
    for (int i = 0; i < 400 && journal.find(text) == std::string::npos; ++i) {
      Sleep(50);
      journal = journalText();
    }
    return journal;
  }

  test_support::ScopedLogCapture log_;
  static test_support::ScopedTempDir* journal_;
  static ui::UIThread* thread_;
};

test_support::ScopedTempDir* StandinPagesTest::journal_ = nullptr;
ui::UIThread* StandinPagesTest::thread_ = nullptr;

TEST_F(StandinPagesTest, EveryPageInEveryLanguageRunsWithoutAScriptErrorAndShowsItsTexts) {
  for (const test_support::UiLanguage& language : test_support::uiLanguages()) {
    const std::string locale = language.locale.name();
    for (const Page& page : kPages) {
      SCOPED_TRACE(std::string(page.file) + " in " + locale);
      ui::DialogContext context;
      context.locale = locale;
      ShownDialog dialog(page.file, context);
      ASSERT_NO_THROW(dialog.show()) << journalText() << log_.text();
      const std::string shown = dialog.run("__dom_shown()");
      ASSERT_EQ(std::string::npos, shown.find("<failed")) << journalText() << log_.text();
      std::string tag = locale;
      for (char& c : tag) c = c == '_' ? '-' : c;
      EXPECT_NE(std::string::npos, shown.find("lang: " + tag + "\n")) << shown;
      EXPECT_NE(std::string::npos, shown.find("title: " + carriedText(page.file, locale, "title")))
          << shown;
      EXPECT_NE(std::string::npos, shown.find(carriedText(page.file, locale, page.shownId)))
          << shown;
      dialog.hide();
    }
  }
  const std::string journal = journalText();
  EXPECT_EQ(std::string::npos, journal.find("\"script-error\"")) << journal;
  EXPECT_EQ(std::string::npos, journal.find("\"engine-failure\"")) << journal;
  for (const std::string& message : log_.messages()) {
    EXPECT_EQ(std::string::npos, message.find("Script error")) << message;
  }
}

TEST_F(StandinPagesTest, TheHostsScriptRunsInThePageAndItsErrorsAreLoggedWithoutADialog) {
  ui::DialogContext context;
  context.locale = "en";
  ShownDialog dialog("quorscrub_versions.html", context);
  ASSERT_NO_THROW(dialog.show());
  dialog.run(
      "addListItem('0', 'Quor 7 Update 80'); addListItem('1', '<b>8</b>');"
      " updateListItems('01'); ''");
  const std::string shown = dialog.run("__dom_shown()");
  EXPECT_NE(std::string::npos, shown.find("[ ] Quor 7 Update 80")) << shown;
  EXPECT_NE(std::string::npos, shown.find("[x] <b>8</b>")) << shown;
  // A page script's own error, raised where the page runs it: the host is
  // asked, logs it, and the page goes on.
  dialog.run("setTimeout(function () { undefinedFunction(); }, 1); ''");
  const std::string journal = journalWith("\"script-error\"");
  EXPECT_NE(std::string::npos, journal.find("\"script-error\"")) << journal;
  EXPECT_NE(std::string::npos, journal.find("\"answered\": true, \"dialog\": false")) << journal;
  EXPECT_NE(std::string::npos, journal.find("\"silent\": true")) << journal;
  bool logged = false;
  for (const std::string& message : log_.messages()) {
    logged = logged || message.find("Script error in the page: '") == 0;
  }
  EXPECT_TRUE(logged);
  EXPECT_EQ("still here", dialog.run("'still here'"));
  dialog.hide();
}

// The host's own-page gate (its navigation and window.external) meets the
// page's address in the forms another browser may report for it: decoded,
// in upper case, both. The page loads, and its texts come through
// window.external.
TEST_F(StandinPagesTest, TheGateAdmitsTheFormsABrowserReportsForItsPage) {
  for (const wchar_t* form : {L"decoded", L"upper", L"decoded-upper"}) {
    SCOPED_TRACE(tstrings::toUtf8(form));
    SetEnvironmentVariableW(L"QUOR_BROWSER_ADDRESS_FORM", form);
    ui::DialogContext context;
    context.locale = "sv";
    ShownDialog dialog("quorscrub.html", context);
    ASSERT_NO_THROW(dialog.show()) << journalText();
    const std::string shown = dialog.run("__dom_shown()");
    EXPECT_NE(std::string::npos, shown.find(carriedText("quorscrub.html", "sv", "headerText")))
        << shown;
    // The page was met in another form than the host's own.
    EXPECT_NE(ui::defaultBaseUrl() + "quorscrub.html", dialog.run("document.URL"));
    dialog.hide();
  }
  SetEnvironmentVariableW(L"QUOR_BROWSER_ADDRESS_FORM", nullptr);
  for (const std::string& message : log_.messages()) {
    EXPECT_EQ(std::string::npos, message.find("refused")) << message;
  }
}

// What a page could do that its host must keep in bounds, done by the
// stand-in's page user on a page of the test's own: a link away and a new
// window are refused by the host's gate, a link to "#" goes nowhere, a
// script's error is the host's to log while the page's next script runs, and
// window.external answers. Backspace is kept from the browser, where it
// would go back, but not from a text field, which takes it.
TEST_F(StandinPagesTest, TheHostKeepsAPageInBounds) {
  ui::DialogContext context;
  context.locale = "de";
  ShownDialog dialog("standin_test.html", context);
  ASSERT_NO_THROW(dialog.show()) << journalText();
  const std::string journal = journalWith("{\"kind\": \"done\"}");
  ASSERT_NE(std::string::npos, journal.find("{\"kind\": \"done\"}")) << journal;
  EXPECT_EQ(std::string::npos, journal.find("\"failure\"")) << journal;

  const std::string page = ui::defaultBaseUrl() + "standin_test.html";
  EXPECT_NE(std::string::npos,
            journal.find("{\"kind\": \"navigation\", \"url\": "
                         "\"https://www.elsewhere.example/\", \"cancelled\": true}"))
      << journal;
  EXPECT_NE(std::string::npos, journal.find("{\"kind\": \"navigation\", \"url\": \"" + page +
                                            "#\", \"cancelled\": true}"))
      << journal;
  EXPECT_NE(std::string::npos,
            journal.find("{\"kind\": \"new-window\", \"url\": "
                         "\"https://www.elsewhere.example/new\", \"cancelled\": true}"))
      << journal;
  EXPECT_NE(std::string::npos, journal.find("\"method\": \"getLocale\", \"args\": [], "
                                            "\"result\": \"de\""))
      << journal;
  EXPECT_EQ("de", dialog.run("document.getElementById('answer').innerHTML"));
  // The page's second script ran after its first one failed.
  EXPECT_EQ("before the error, after the error",
            dialog.run("document.getElementById('reached').innerHTML"));
  EXPECT_NE(std::string::npos, journal.find("\"answered\": true, \"dialog\": false")) << journal;

  const std::vector<std::string> messages = log_.messages();
  const auto logged = [&messages](const std::string& start) {
    return std::any_of(messages.begin(), messages.end(), [&start](const std::string& message) {
      return message.compare(0, start.size(), start) == 0;
    });
  };
  EXPECT_TRUE(logged("Navigation refused: https://www.elsewhere.example/"));
  EXPECT_TRUE(logged("New window refused: https://www.elsewhere.example/new"));
  EXPECT_TRUE(logged("Script error in the page: '")) << log_.text();
  EXPECT_FALSE(logged("Navigation refused: " + page));
  EXPECT_EQ(1, std::count(messages.begin(), messages.end(),
                          "Browser key kept from the browser: " + std::to_string(VK_BACK)))
      << log_.text();
  std::size_t keys = 0;
  for (std::size_t at = 0; (at = journal.find("{\"kind\": \"key\"", at)) != std::string::npos;
       ++at) {
    ++keys;
  }
  EXPECT_EQ(2u, keys) << journal;
  EXPECT_EQ(std::string::npos, journal.find("\"kind\": \"command\"")) << journal;
  dialog.hide();
}

}  // namespace
