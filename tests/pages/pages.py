"""What the page tests share: the pages' contract as the launcher relies on
it, the files the launcher carries (read from resources/html/html.rc), an HTTP
server that serves them as the launcher's res:// addresses do, and headless
Chromium with a stand-in for window.external.

The stand-in records every call the way the launcher receives it (each
argument as text: numbers in decimal, booleans "True"/"False"; null and
undefined, which the launcher cannot convert, as None), answers getLocale
with the locale a test asks for, getTexts with the text of the file the
server has under that name ("" when none), as the launcher reads its
resources, and blocks in delay for the time given.

Chromium, chromedriver and Debian's python3-selenium are needed
(tools/setup installs them); run with /usr/bin/python3.
"""

import collections
import http.server
import json
import os
import re
import threading
import unittest
import xml.etree.ElementTree as ET

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
RESOURCES = os.path.join(ROOT, "resources")
RESOURCE_SCRIPT = os.path.join(RESOURCES, "html", "html.rc")
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

WXL_NAMESPACE = "http://schemas.microsoft.com/wix/2006/localization"
# The launcher's table of its user-interface languages (either spelling of
# the file's name).
LOCALE_TABLES = [os.path.join(ROOT, "src", "core", "locale", name)
                 for name in ("locales.cc", "Locales.cc")]

UiLanguage = collections.namedtuple("UiLanguage", "name lang_id")


def ui_languages():
    """The launcher's user-interface languages in the order of its table:
    each one's name ("de", "pt_BR", ...) and language identifier (1031, ...),
    read from the table's rows ({langId, "name", altName, {matchIds}})."""
    for path in LOCALE_TABLES:
        if os.path.exists(path):
            break
    else:
        raise RuntimeError("no table of languages: none of %s" % ", ".join(LOCALE_TABLES))
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"//[^\n]*", "", f.read())
    table = re.search(r"\bLocaleDescriptor\s+\w+\[\]\s*=\s*\{(.*?)\n\s*\};", text, re.S)
    if not table:
        raise RuntimeError("%s: no LocaleDescriptor table" % path)
    row = re.compile(r'\{\s*(\d+)\s*,\s*"([^"]+)"\s*,\s*(?:nullptr|"[^"]*")\s*,\s*\{[\d\s,]*\}\s*\}')
    languages = [UiLanguage(m.group(2), int(m.group(1))) for m in row.finditer(table.group(1))]
    # Every row read: nothing but rows and the commas between them.
    if re.sub(r"[\s,]", "", row.sub("", table.group(1))) or not languages:
        raise RuntimeError("%s: rows of the table not understood" % path)
    return languages


# The languages' names, in the table's order.
LOCALES = [language.name for language in ui_languages()]
# Per language: the culture and code page of its localisation files.
CULTURES = {"de": ("de-de", 1252), "en": ("en-us", 1252), "es": ("es-es", 1252),
            "fr": ("fr-fr", 1252), "it": ("it-it", 1252), "ja": ("ja-jp", 932),
            "ko": ("ko-kr", 949), "pt_BR": ("pt-br", 1252), "sv": ("sv-se", 1252),
            "zh_CN": ("zh-cn", 936), "zh_TW": ("zh-tw", 950)}

OLDER_VERSIONS_URL = "https://www.quorsoft.example/olderversions"

# Per page: its texts' ids, which of them are buttons (with an access key)
# and which hold a link (to the URL or dialog token given).
PAGES = {
    "quorscrub": {
        "ids": ["title", "headerText", "description", "manageListLink", "uninstallInfo",
                "moreInfo", "laterBtn", "uninstallBtn"],
        "buttons": ["laterBtn", "uninstallBtn"],
        "links": {"manageListLink": "manageListLink", "moreInfo": OLDER_VERSIONS_URL},
    },
    "quorscrub_versions": {
        "ids": ["title", "description", "uninstallInfo", "moreInfo", "backBtn", "nextBtn"],
        "buttons": ["backBtn", "nextBtn"],
        "links": {"moreInfo": OLDER_VERSIONS_URL},
    },
    "quorscrub_progress": {
        "ids": ["title", "statusLbl", "uninstallStatusFormat", "completeStatus", "failedStatus",
                "viewListLink", "nextBtn"],
        "buttons": ["nextBtn"],
        "links": {"viewListLink": "viewListLink"},
    },
    "quorscrub_complete": {
        "ids": ["title", "uninstalledVersionsText", "remainingVersionsText", "closeBtn"],
        "buttons": ["closeBtn"],
        "links": {},
    },
    "quorscrub_drs": {
        "ids": ["title", "headerText", "description", "nextBtn"],
        "buttons": ["nextBtn"],
        "links": {},
    },
}

# The client area of the launcher's page window at the usual font size.
WINDOW_WIDTH, WINDOW_HEIGHT = 500, 354

# Display names as the launcher shows them, for pages that list versions.
SAMPLE_VERSIONS = ["Quor 8.2.0 Update 51 (64-bit)", "Quor 8.2.0 Update 51",
                   "Quor 9.1.0 Update 7 (64-bit)"]


def read_text(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def carried_files():
    """{upper-case resource name: file} of the launcher's RT_HTML resources."""
    files = {}
    for line in read_text(RESOURCE_SCRIPT).splitlines():
        match = re.match(r'^([A-Z0-9_.]+)\s+23\s+"([^"]+)"\s*$', line)
        if match:
            files[match.group(1)] = os.path.join(RESOURCES, match.group(2))
    return files


def wxl_path(page, locale):
    return carried_files()[("%s_%s.wxl" % (page, locale)).upper()]


def wxl_texts(page, locale):
    """[(id, text)] of a page's localisation file, in file order."""
    root = ET.parse(wxl_path(page, locale)).getroot()
    return [(child.get("Id"), child.text or "") for child in root]


def shown_text(text):
    """What a text shows once its link notation and access key are applied:
    each link's label, and no access key marker."""
    text = re.sub(r"\[(?:#[^|\[\]]+\|)?([^\[\]]+)\]", r"\1", text)
    at = text.find("&")
    if 0 <= at < len(text) - 1:
        text = text[:at] + text[at + 1:]
    return text


# --- the server -------------------------------------------------------------------

CONTENT_TYPES = {".html": "text/html; charset=utf-8", ".js": "application/javascript",
                 ".css": "text/css", ".png": "image/png", ".gif": "image/gif",
                 ".wxl": "text/xml; charset=utf-8"}


class PageServer:
    """Serves the carried files on 127.0.0.1 by their names without regard to
    case, as res:// finds resources; `extra` adds files a test makes up
    ({name: bytes})."""

    def __init__(self):
        files = carried_files()
        self.extra = {}
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                name = self.path.split("?")[0].rsplit("/", 1)[-1].upper()
                if name in server.extra:
                    body = server.extra[name]
                elif name in files:
                    with open(files[name], "rb") as f:
                        body = f.read()
                else:
                    self.send_error(404)
                    return
                self.send_response(200)
                self.send_header("Content-Type",
                                 CONTENT_TYPES.get(os.path.splitext(name.lower())[1],
                                                   "application/octet-stream"))
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.base = "http://127.0.0.1:%d/" % self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# --- the browser ------------------------------------------------------------------

STUB = r"""
(function () {
  var calls = [];
  var errors = [];
  function text(value) {
    if (value === true) return "True";
    if (value === false) return "False";
    if (value === null || value === undefined) return null;
    return String(value);
  }
  function recorder(method, answer) {
    return function () {
      var args = [];
      for (var i = 0; i < arguments.length; i++) args.push(text(arguments[i]));
      calls.push({method: method, args: args});
      return answer;
    };
  }
  var external = {
    getLocale: recorder("getLocale", __LOCALE__),
    notify: recorder("notify"),
    log: recorder("log"),
    setWindowProp: recorder("setWindowProp"),
    getTexts: (function (record) {
      return function (name) {
        record.apply(null, arguments);
        var request = new XMLHttpRequest();
        request.open("GET", String(name), false);
        request.send(null);
        return request.status == 200 ? request.responseText : "";
      };
    })(recorder("getTexts")),
    delay: (function (record) {
      // Blocks as the launcher's does.
      return function (milliseconds) {
        record.apply(null, arguments);
        var until = Date.now() + (parseInt(milliseconds, 10) || 0);
        while (Date.now() < until) {}
      };
    })(recorder("delay"))
  };
  // Chromium's own window.external has none of these methods.
  Object.defineProperty(window, "external", {value: external, configurable: true});
  Object.defineProperty(window, "__externalCalls", {value: calls});
  Object.defineProperty(window, "__scriptErrors", {value: errors});
  window.addEventListener("error", function (e) { errors.push(String(e.message)); });
})();
"""


def chromium_missing():
    """Why the page tests cannot run here, or None."""
    for path in (CHROMIUM, CHROMEDRIVER):
        if not os.path.exists(path):
            return "%s is not installed" % path
    try:
        import selenium  # noqa: F401
    except ImportError:
        return "python3-selenium is not installed (or this is not Debian's /usr/bin/python3)"
    return None


class Browser:
    """Headless Chromium showing pages of the server at the window's size."""

    def __init__(self, server):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        self.server = server
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu",
                         "--disable-dev-shm-usage", "--no-first-run", "--disable-extensions",
                         "--hide-scrollbars", "--force-device-scale-factor=1",
                         "--window-size=%d,%d" % (WINDOW_WIDTH, WINDOW_HEIGHT)):
            options.add_argument(argument)
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.set_page_load_timeout(30)
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": WINDOW_WIDTH, "height": WINDOW_HEIGHT, "deviceScaleFactor": 1,
            "mobile": False})
        self.injected = []

    def close(self):
        self.driver.quit()

    def inject(self, source):
        """Runs `source` in every document opened from now on, before its
        scripts."""
        answer = self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                             {"source": source})
        self.injected.append(answer["identifier"])

    def open(self, page, locale, before=""):
        """Opens `page` (its base name) with the stand-in answering `locale`,
        after running `before` in the new document; returns when it has
        loaded."""
        for identifier in self.injected:
            self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                        {"identifier": identifier})
        self.injected = []
        self.inject(STUB.replace("__LOCALE__", json.dumps(locale)))
        if before:
            self.inject(before)
        self.driver.get(self.server.base + page + ".html")
        self.driver.execute_async_script(
            "var done = arguments[0];"
            "if (document.readyState == 'complete') { setTimeout(done, 0); return; }"
            "window.addEventListener('load', function () { setTimeout(done, 0); });")

    def run(self, script, *args):
        return self.driver.execute_script(script, *args)

    def evaluate(self, text):
        """Evaluates a call text as the launcher does (the page's eval)."""
        return self.driver.execute_script("return window.eval(arguments[0]);", text)

    def calls(self, method=None):
        calls = self.run("return window.__externalCalls;")
        return [c["args"] for c in calls if c["method"] == method] if method else calls

    def clear_calls(self):
        self.run("window.__externalCalls.length = 0;")

    def script_errors(self):
        return self.run("return window.__scriptErrors;")

    def click(self, element_id):
        self.run("document.getElementById(arguments[0]).click();", element_id)

    def screenshot(self, path):
        self.driver.save_screenshot(path)


class BrowserTestCase(unittest.TestCase):
    """Tests that share one page server and one browser per class."""

    @classmethod
    def setUpClass(cls):
        cls.server = PageServer()
        cls.browser = Browser(cls.server)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()
