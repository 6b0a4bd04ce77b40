// The stand-in browser's document model (tests/browser_standin/dom.js) in
// Wine's own JScript engine, hosted as the stand-in's DLL hosts it: the
// host's calls go through the engine's global object, and the host's side
// (__standin, window.external) is fake_standin.js, which records every call.
// First dom.js alone, then the launcher's real pages in every language.
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "browser_standin/dom_test/test_engine.h"
#include "standin.h"

namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

const char kUrl[] = "res://C:%5Cx%5Cquor-setup.exe/page.html";

// Reads in binary mode, so line ends and UTF-8 bytes reach the engine as they are on disk. A file
// that cannot be opened is a non-fatal failure and gives an empty string, so the caller goes on
// with no text and the test is already marked as failed.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ADD_FAILURE() << "cannot read " << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The pages' folder and its wxl folder, by lower-case file name, read once.
const std::map<std::string, std::string>& pageFiles() {
  // The lambda runs at the first call and its result is shared by the tests that follow in the
  // process. A file changed on disk during the run is not seen, and restart() hands this same map
  // to each new fake host.
  static const std::map<std::string, std::string> files = [] {
    std::map<std::string, std::string> all;
    // The pages' own folder is read before wxl. Both go into one flat map, so a name present in
    // both folders would keep the text from wxl.
    for (const std::string& folder :
         {std::string(QUOR_HTML_DIR), std::string(QUOR_HTML_DIR) + "/wxl"}) {
      WIN32_FIND_DATAA found;
      HANDLE search = FindFirstFileA((folder + "/*").c_str(), &found);
      // A folder that cannot be searched is skipped without a failure here. It shows up later, as
      // "no script" in open() or as an out_of_range exception from the at() calls of the page
      // tests.
      if (search == INVALID_HANDLE_VALUE) continue;
      do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        std::string name = found.cFileName;
        // The keys are folded because lookups are folded too: a file ending in "_pt_BR.wxl" is
        // stored under "_pt_br.wxl". The cast to unsigned char matters, since tolower has no
        // defined result for the negative values that a signed char gives for bytes above 127.
        for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        all[name] = readFile(folder + "/" + found.cFileName);
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    return all;
  }();
  return files;
}

// Folds ASCII letters the way pageFiles() folds its keys. A name taken from a script's address or
// built from a language must pass through here before it is looked up in that map.
std::string lowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// Fixture that owns one script engine per test, with the fake host and dom.js loaded but no
// document yet. Tests open documents with open() or openBody() and then talk to dom.js through
// call() and js(). Opening another document does not make a new engine, so script globals live on
// from one document to the next within a test; restart() is what clears them.
class DomTest : public testing::Test {
 protected:
  // COM has to be up on this thread before restart() creates the first engine. The destructor
  // undoes the two steps in reverse.
  DomTest() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    restart();
  }
  // A new engine with the fake host and dom.js; the old one's script errors
  // fail the test.
  void restart() {
    // The constructor's call finds no engine yet. On later calls the old engine has to be checked
    // here, because TearDown looks at the last one only.
    if (engine_) {
      EXPECT_THAT(engine_->errors(), IsEmpty());
    }
    // The new engine is built before the assignment destroys the old one, so for a moment both
    // exist.
    engine_ = std::make_unique<ScriptEngine>();
    // The order of these three steps matters. fake_standin.js defines __test, which the next line
    // calls to fill the fake host with the page files, and it provides the host side that dom.js
    // works against, so dom.js comes last.
    run(readFile(QUOR_STANDIN_DIR "/fake_standin.js"), "fake_standin.js");
    for (const auto& file : pageFiles()) call("__test.addFile", {file.first, file.second});
    run(readFile(QUOR_DOM_JS), "dom.js");
  }
  ~DomTest() override {
    // The engine must let go of its COM objects while COM is still initialised. As a member it
    // would otherwise be destroyed after this body, and so after CoUninitialize.
    engine_.reset();
    CoUninitialize();
  }
  // A script error anywhere fails the test.
  void TearDown() override { EXPECT_THAT(engine_->errors(), IsEmpty()); }

  void run(const std::string& code, const std::string& name = "test script") {
    engine_->run(code, name);
  }
  // Evaluates one expression and gives its result as text, so expected values are written as
  // strings. Statements have to be wrapped in a function that is called at once, which also keeps
  // their variables out of the global scope.
  std::string js(const std::string& expression) { return engine_->eval(expression); }
  // A call of a global function ("__test.addFile" is evaluated as a path).
  std::string call(const std::string& name, const std::vector<std::string>& args = {}) {
    // A plain name goes through the engine's own call of a global function, the route the real
    // host takes. A dotted name cannot be looked up that way, so it becomes source text:
    // call("__test.addFile", {"a", "b"}) evaluates __test.addFile("a","b"), with jsonText quoting
    // and escaping each argument.
    if (name.find('.') == std::string::npos) return engine_->call(name, args);
    std::string expression = name + "(";
    for (size_t i = 0; i < args.size(); i++)
      expression += (i ? "," : "") + standin::jsonText(args[i]);
    return js(expression + ")");
  }
  // The recorded calls of `method` of the fake host, as JSON.
  std::string calls(const std::string& method) {
    return js("__test.calls(" + standin::jsonText(method) + ")");
  }
  // Forgets what the fake host has recorded so far. Tests call it after loading a page, so that
  // the calls made by the load do not mix with those of the click or key under test.
  void clearCalls() { js("__test.clear()"); }

  // Loads `html` as the DLL does: __dom_load, then each script in turn, then
  // the load event; the load event's result.
  std::string open(const std::string& html, const std::string& url = kUrl, bool fireLoad = true) {
    // __dom_load answers with an empty string on success, so an "error: ..." text fails the test
    // here and shows up in the message.
    EXPECT_EQ("", call("__dom_load", {html, url}));
    // Each script must run before the next one is asked for, because a running script can still
    // change the document: document.write inserts markup after the script that runs. A reply is
    // "src <address>", "text <code>", or empty when no script is left. The counter n serves only
    // to label inline scripts and to keep the loop going.
    for (int n = 1;; n++) {
      std::string next = call("__dom_nextScript");
      if (next.empty()) break;
      if (next.compare(0, 4, "src ") == 0) {
        std::string name = lowerCase(next.substr(next.rfind('/') + 1));
        auto file = pageFiles().find(name);
        if (file == pageFiles().end()) {
          ADD_FAILURE() << "no script " << next;
          // A script that is not among the page files fails the test, but the remaining scripts
          // still run, so one missing file does not hide other problems.
          continue;
        }
        run(file->second, name);
      } else if (next.compare(0, 5, "text ") == 0) {
        run(next.substr(5), "inline script " + std::to_string(n));
      } else {
        ADD_FAILURE() << "__dom_nextScript gave " << next;
        // A reply of any other form, such as "error: no document", could come back at each
        // request. Leaving the loop keeps the test from hanging.
        break;
      }
    }
    return fireLoad ? call("__dom_fireLoad") : "";
  }
  // A document with `body` as its body's content, `head` in its head.
  std::string openBody(const std::string& body, const std::string& head = "") {
    // The title is always T, and `head` comes after it. Unclosed elements in `body` need no care,
    // as the parser closes them at </body>. The result is that of the load event: empty, or
    // "error: " with the first handler's error.
    return open("<!DOCTYPE html><html><head><title>T</title>" + head + "</head><body>" + body +
                "</body></html>");
  }
  // What the body shows, without the title and language lines.
  std::string shownBody() {
    // Drops the title line and then the language line, in the order in which __dom_shown writes
    // them. A line that is absent is passed over, so "title: T\nTARGET" gives "TARGET". When
    // nothing follows the dropped line the result is empty, which means that the body shows
    // nothing.
    std::string shown = call("__dom_shown");
    for (const char* head : {"title: ", "lang: "}) {
      if (shown.compare(0, strlen(head), head) != 0) continue;
      size_t line = shown.find('\n');
      shown = line == std::string::npos ? "" : shown.substr(line + 1);
    }
    return shown;
  }
  // The host's timer `id` is due: the host forgets it and calls dom.js.
  std::string fire(const std::string& id) {
    // The host's entry goes first, as with a timer that is due. When an interval arms a new host
    // timer during the call, __test.timers() then lists the new one without the one that just
    // fired.
    js("__test.dropTimer(" + id + ")");
    return call("__dom_fireTimer", {id});
  }

  // Set from the constructor to the destructor's body, so the helpers use it without a check. A
  // pointer taken from it, such as global(), is of no use after restart().
  std::unique_ptr<ScriptEngine> engine_;
};

// ---------------------------------------------------------------------------
// Parser and serializer

TEST_F(DomTest, ParsesTolerantMarkupAsBrowsersDoAndSerializesIt) {
  // The empty page is there to give the scripts a `document`. Each case parses its markup through
  // innerHTML into a new div that is never attached, so no case can affect the next.
  openBody("");
  struct Case {
    const char* markup;
    const char* serialized;
  };
  // The serialized form shows how the tree was built. In "<ul><li>a<ul><li>inner</ul><li>b</ul>"
  // the inner list shields the outer item, so <li>inner does not end it, but after </ul> the next
  // <li> does. In "<img width=16/>" the slash belongs to the unquoted value. Of two id attributes
  // the first counts. "&#0;" becomes U+FFFD, and a name that is not known keeps its ampersand as
  // text, written back as "&amp;unknown;".
  const Case cases[] = {
      // Implied ends.
      {"<p>a<p>b", "<p>a</p><p>b</p>"},
      {"<ul><li>one<li>two</ul>after", "<ul><li>one</li><li>two</li></ul>after"},
      {"<p>text<div>block</div>", "<p>text</p><div>block</div>"},
      {"<ul><li>a<ul><li>inner</ul><li>b</ul>",
       "<ul><li>a<ul><li>inner</li></ul></li><li>b</li></ul>"},
      {"<h1>one<h2>two", "<h1>one</h1><h2>two</h2>"},
      {"<dl><dt>t<dd>d<dt>u</dl>", "<dl><dt>t</dt><dd>d</dd><dt>u</dt></dl>"},
      {"<div><span>open", "<div><span>open</span></div>"},
      {"<a href=x>one<a href=y>two", "<a href=\"x\">one</a><a href=\"y\">two</a>"},
      // Stray end tags.
      {"<span>x</div>y</span>", "<span>xy</span>"},
      {"</p>text</b>", "text"},
      {"<div>a</span>b</div>", "<div>ab</div>"},
      // Attributes: quoted, unquoted, bare, upper case, duplicates, references.
      {"<INPUT TYPE=checkbox Checked disabled id=1>",
       "<input type=\"checkbox\" checked=\"\" disabled=\"\" id=\"1\">"},
      {"<img src=a.png alt='x \"y\"' width=\"16\"/>",
       "<img src=\"a.png\" alt=\"x &quot;y&quot;\" width=\"16\">"},
      {"<img width=16/>", "<img width=\"16/\">"},
      {"<div id=a id=b class=\"A  B\"></div>", "<div id=\"a\" class=\"A  B\"></div>"},
      {"<a href=\"?a=1&amp;b=2&c=3\" title='&lt;&#39;&gt;'>l</a>",
       "<a href=\"?a=1&amp;b=2&amp;c=3\" title=\"<'>\">l</a>"},
      {"<a href=\"#\" shadow_href=\"https://x.example/p?q\">More</a>",
       "<a href=\"#\" shadow_href=\"https://x.example/p?q\">More</a>"},
      // Void elements.
      {"a<br>b<br/>c<hr><meta charset=utf-8>", "a<br>b<br>c<hr><meta charset=\"utf-8\">"},
      // Comments and declarations are skipped.
      {"<!-- <b>not</b> --><span>x</span><!DOCTYPE html><?pi?>y", "<span>x</span>y"},
      // Raw text: script and style keep their text, textarea decodes it.
      {"<script>if (a < b && c > d) x(\"<div>\");</script>",
       "<script>if (a < b && c > d) x(\"<div>\");</script>"},
      {"<style>.a > b { display: none }</style>", "<style>.a > b { display: none }</style>"},
      {"<SCRIPT>x = 1;</Script >y", "<script>x = 1;</script>y"},
      {"<textarea>&lt;b&gt; <i>no</i></textarea>",
       "<textarea>&lt;b&gt; &lt;i&gt;no&lt;/i&gt;</textarea>"},
      // Character references in text.
      {"a &amp; b &lt;c&gt; &quot;q&quot; &#39;s&apos; &#65;&#x42;&nbsp;z",
       "a &amp; b &lt;c&gt; \"q\" 's' AB&nbsp;z"},
      {"&amp &copy; &unknown; &#0; & x", "&amp; \xc2\xa9 &amp;unknown; \xef\xbf\xbd &amp; x"},
      {"1 < 2 > 0", "1 &lt; 2 &gt; 0"},
      // Text beyond ASCII as it is.
      {"<b>\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xc3\x9cml\xc3\xa4ut</b>",
       "<b>\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xc3\x9cml\xc3\xa4ut</b>"},
      // Structure tags inside a fragment are ignored.
      {"<html><body><p>x</p></body></html>", "<p>x</p>"},
  };
  for (const Case& c : cases) {
    // jsonText turns the markup into a script string literal, so quotes, backslashes and line ends
    // in a case arrive at the parser unchanged.
    EXPECT_EQ(c.serialized,
              js("(function () { var d = document.createElement('div'); d.innerHTML = " +
                 standin::jsonText(c.markup) + "; return d.innerHTML; })()"))
        << c.markup;
  }
  // References the serializer writes back are the same text.
  EXPECT_EQ("a & b <c> \"q\" 's' AB\xc2\xa0z|\xf0\x9f\x98\x80|2",
            js("(function () { var d = document.createElement('div');"
               "d.innerHTML = 'a &amp; b &lt;c&gt; &quot;q&quot; &#39;s&apos; &#65;&#x42;&nbsp;z';"
               "var e = document.createElement('div'); e.innerHTML = '&#x1F600;';"
               "return d.textContent + '|' + e.textContent + '|' + e.textContent.length; })()"));
}

// Checks where the parser puts things in a whole document. The paragraph after </html> still goes
// into the body, so the body has three P children. The line breaks between the tags do not count
// in `children`, which lists elements only.
TEST_F(DomTest, ParsesADocumentIntoHtmlHeadAndBody) {
  open(
      "<!DOCTYPE html>\n<!-- about -->\n<html lang=de>\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>T &amp;  U</title>\n<script>var ran = 1;</script>\n"
      "</head>\n<body class=main>\n<p id=p1>one<p id=p2>two\n</body>\n</html>\n<p id=late>x");
  // The title's source is "T &amp;  U": its reference is decoded and its two blanks are collapsed
  // into one. `lang` and `className` come from the unquoted attributes lang=de and class=main.
  EXPECT_EQ("HTML|HEAD,BODY|META,TITLE,SCRIPT|de|T & U|main|P,P,P",
            js("[document.documentElement.tagName,"
               " [document.head.tagName, document.body.tagName].join(),"
               " (function () { var n = []; var c = document.head.children;"
               "   for (var i = 0; i < c.length; i++) n.push(c[i].tagName); return n.join(); })(),"
               " document.documentElement.lang, document.title, document.body.className,"
               " (function () { var n = []; var c = document.body.children;"
               "   for (var i = 0; i < c.length; i++) n.push(c[i].tagName); return n.join(); })()"
               "].join('|')"));
  // Markup without html, head or body gets them.
  open("<title>x</title><div id=d>y</div>");
  EXPECT_EQ("x|<div id=\"d\">y</div>|true",
            js("document.title + '|' + document.body.innerHTML + '|' +"
               "(document.getElementById('d').parentNode === document.body)"));
}

// ---------------------------------------------------------------------------
// The tree and the properties pages use

TEST_F(DomTest, TreeOperationsKeepParentsChildrenAndSiblingsInStep) {
  openBody("<div id=list><span id=a>a</span><span id=b>b</span></div><div id=other></div>");
  // names() walks from firstChild along nextSibling, so each step checks the sibling links as well
  // as the order. Inserting a node that already has a parent moves it: from "a,b", putting c
  // before b gives "a,c,b", appending a gives "c,b,a", and moving b to the other div leaves "c,a"
  // with two children.
  run(R"js(
    var list = document.getElementById("list");
    var a = document.getElementById("a"), b = document.getElementById("b");
    var c = document.createElement("SPAN");
    c.id = "c";
    c.appendChild(document.createTextNode("c"));
    var results = [];
    function names() {
      var n = [];
      for (var node = list.firstChild; node; node = node.nextSibling) n.push(node.id || node.nodeName);
      return n.join();
    }
    list.insertBefore(c, b);                     results.push(names());
    list.appendChild(a);                         results.push(names());
    document.getElementById("other").appendChild(b);
    results.push(names() + "/" + (b.parentNode.id) + "/" + list.childNodes.length);
    list.removeChild(c);                         results.push(names() + "/" + (c.parentNode === null));
    list.replaceChild(c, a);                     results.push(names() + "/" + (a.parentNode === null));
    var fragment = document.createDocumentFragment();
    fragment.appendChild(document.createTextNode("t"));
    fragment.appendChild(a);
    list.insertBefore(fragment, c);              results.push(names() + "/" + fragment.childNodes.length);
    results.push(list.lastChild === c && c.previousSibling === a && a.nextSibling === c);
    try { list.removeChild(b); results.push("removed a stranger"); } catch (e) { results.push(e.name); }
    try { a.appendChild(list); results.push("took an ancestor"); } catch (e) { results.push(e.name); }
    var copy = list.cloneNode(true);
    results.push(copy.innerHTML + "/" + (copy.parentNode === null) + "/" + list.cloneNode(false).innerHTML);
    results.push(list.contains(a) + "," + list.contains(list) + "," + a.contains(list));
    list.textContent = "plain <b>";
    results.push(list.innerHTML + "/" + list.childNodes.length + "/" + list.firstChild.nodeType);
  )js");
  // Inserting the fragment moves its two children and leaves it empty, hence "#text,a,c/0".
  // Removing a node that is not a child and appending an ancestor to its own descendant both
  // throw, and the steps after them show the tree unchanged. The nothing between "/true/" and "|"
  // is the innerHTML of the shallow copy, which has no children. Setting textContent leaves one
  // text node, of nodeType 3, with the markup characters as plain text.
  EXPECT_EQ(
      "a,c,b|c,b,a|c,a/other/2|a/true|c/true|#text,a,c/0|true|NotFoundError|HierarchyRequestError|"
      "t<span id=\"a\">a</span><span id=\"c\">c</span>/true/|true,true,false|plain &lt;b&gt;/1/3",
      js("results.join('|')"));
}

// Properties and attributes are two views of one element, and the cases check both directions.
// Some pairs are meant to come apart: setting `checked` or `value` changes the control's current
// state, while the attribute keeps its initial value.
TEST_F(DomTest, PropertiesReflectAttributesAndStayLive) {
  openBody(
      "<input type=checkbox id=box checked><label id=lab for=box accesskey=k>L</label>"
      "<a id=link href=\"sub/x.html?q#f\">x</a><a id=bare>y</a><button id=btn disabled>B</button>"
      "<input id=text value=v><div id=div class=\"one two\" style=\"display: none; color: red\">"
      "</div>");
  struct Case {
    const char* expression;
    const char* expected;
  };
  // The cases run in order on one document and build on each other. The div gets the class "three"
  // in one case, is counted by it in a later one and loses it in the classList case, which goes
  // from "three a b" to "a b" and, after toggle('a'), to "b". Moving or dropping a case can
  // therefore change the result of those after it. The 7 elements of the body are two inputs, the
  // label, two links, the button and the div.
  const Case cases[] = {
      {"box.checked + ',' + box.defaultChecked + ',' + box.type + ',' + box.tagName",
       "true,true,checkbox,INPUT"},
      {"(box.checked = false, box.checked + ',' + box.getAttribute('checked') + ',' + "
       "box.outerHTML)",
       "false,,<input type=\"checkbox\" id=\"box\" checked=\"\">"},
      {"lab.htmlFor + ',' + lab.accessKey + ',' + (lab.accessKey = 'Q', "
       "lab.getAttribute('accesskey'))",
       "box,k,Q"},
      {"link.href + ',' + link.getAttribute('href') + ',' + bare.href",
       "res://C:%5Cx%5Cquor-setup.exe/sub/x.html?q#f,sub/x.html?q#f,"},
      {"btn.disabled + ',' + (btn.disabled = false, btn.hasAttribute('disabled')) + ',' + btn.type",
       "true,false,submit"},
      {"text.value + ',' + (text.value = 'w', text.value) + ',' + text.getAttribute('value')",
       "v,w,v"},
      {"div.className + ',' + (div.className = 'three', div.getAttribute('class'))",
       "one two,three"},
      {"div.id + ',' + (div.id = 'renamed', document.getElementById('renamed') === div)",
       "div,true"},
      {"div.style.display + ',' + div.style.color + ',' + div.style.width + '.'", "none,red,."},
      {"(div.style.display = 'block', div.getAttribute('style'))", "display: block; color: red;"},
      {"(div.setAttribute('style', 'width: 5px'), div.style.display + ',' + div.style.width)",
       ",5px"},
      {"(div.setAttribute('data-x', 1), div.hasAttribute('DATA-X') + ',' + "
       "div.getAttribute('data-x'))",
       "true,1"},
      {"(div.removeAttribute('data-x'), div.hasAttribute('data-x') + ',' + "
       "div.getAttribute('data-x'))",
       "false,null"},
      {"document.getElementsByTagName('a').length + ',' + "
       "document.body.getElementsByTagName('*').length",
       "2,7"},
      {"document.getElementsByClassName('three').length + ',' + "
       "document.querySelectorAll('a[href], #box').length",
       "1,2"},
      {"document.URL + ',' + document.readyState + ',' + (document.documentElement.lang = 'pt-BR',"
       " document.documentElement.getAttribute('lang'))",
       "res://C:%5Cx%5Cquor-setup.exe/page.html,complete,pt-BR"},
      {"(document.title = 'New', document.title + ',' + "
       "document.getElementsByTagName('title')[0].textContent)",
       "New,New"},
      {"(window === this) + ',' + (window.window === window) + ',' + (document.parentWindow === "
       "window) + ','"
       " + (document.defaultView === window) + ',' + (document.Script === window)",
       "true,true,true,true,true"},
      {"(window.external === __standin.external) + ',' + ('getTexts' in window.external)",
       "true,true"},
      {"(function () { var s = __standin.external; __standin.external = 7; var seen = "
       "window.external;"
       " __standin.external = s; return seen; })()",
       "7"},
      {"(function () { var d = document.createElement('div'); d.innerHTML = '<b>x</b> <i>y</i>';"
       " return d.textContent + ',' + d.childNodes.length + ',' + "
       "d.firstChild.firstChild.nodeValue; })()",
       "x y,3,x"},
      {"(function () { var d = document.createElement('div'); d.innerHTML = '<b>x</b>';"
       " d.firstChild.outerHTML = '<i>1</i><i>2</i>'; return d.innerHTML; })()",
       "<i>1</i><i>2</i>"},
      {"(div.classList.add('a', 'b'), div.classList.remove('three'), div.classList.toggle('a'),"
       " div.className + ',' + div.classList.contains('b') + ',' + div.classList.length)",
       "b,true,1"},
      // Ids made by concatenation, which Wine's jscript may find equal.
      {"(function () { var rows = [];"
       " for (var i = 0; i < 2; i++) { var row = document.createElement('div'); row.id = "
       "'checkbox' + String(i);"
       "   document.body.appendChild(row); rows.push(row); }"
       " return (document.getElementById('checkbox' + String(1)) === rows[1]) + ',' +"
       "   document.querySelectorAll('#checkbox' + String(0)).length; })()",
       "true,1"},
      {"location.href + ',' + location.protocol + ',' + location.pathname + ',' + String(location)",
       "res://C:%5Cx%5Cquor-setup.exe/page.html,res:,/page.html,res://C:%5Cx%5Cquor-setup.exe/"
       "page.html"},
      {"(location.href = 'next.html', __test.calls('navigate'))",
       "[[\"res://C:%5Cx%5Cquor-setup.exe/next.html\"]]"},
  };
  // The elements are fetched once and kept in globals, because the cases need them after their ids
  // have changed: `div` is still the same element when its id is "renamed".
  run("var box = document.getElementById('box'), lab = document.getElementById('lab'),"
      " link = document.getElementById('link'), bare = document.getElementById('bare'),"
      " btn = document.getElementById('btn'), text = document.getElementById('text'),"
      " div = document.getElementById('div');");
  for (const Case& c : cases) EXPECT_EQ(c.expected, js(c.expression)) << c.expression;
}

// ---------------------------------------------------------------------------
// Events

TEST_F(DomTest, EventsGoThroughCaptureTargetAndBubbleInRegistrationOrder) {
  // The attribute handler of the outer div exists as soon as the markup is parsed, ahead of the
  // listeners added below. That is why it comes before "outer bubble" in the expected order.
  openBody(
      "<div id=outer onclick=\"log.push('outer attribute ' + this.id + ' ' + event.type)\">"
      "<span id=inner>x</span></div>");
  // note() makes a listener that logs its name, the node it runs on, the phase and four checks
  // without a separator: target, srcElement, currentTarget and window.event. A correct call
  // therefore ends in "truetruetruetrue". The function given to attachEvent is checked separately,
  // since it runs with `this` as the window.
  run(R"js(
    var log = [];
    var outer = document.getElementById("outer"), inner = document.getElementById("inner");
    function note(name) {
      return function (event) {
        log.push(name + " " + (this === window ? "window" : this.id || this.nodeName) + " " +
                 event.eventPhase + " " + (event.target === inner) + (event.srcElement === inner) +
                 (event.currentTarget === this) + (window.event === event));
      };
    }
    window.addEventListener("click", note("window capture"), true);
    document.addEventListener("click", note("document capture"), true);
    outer.addEventListener("click", note("outer capture"), true);
    inner.addEventListener("click", note("inner bubble"), false);
    inner.addEventListener("click", note("inner capture"), true);
    outer.addEventListener("click", note("outer bubble"));
    document.addEventListener("click", note("document bubble"));
    window.addEventListener("click", note("window bubble"));
    document.body.attachEvent("onclick", function (event) {
      log.push("attached " + (this === window) + (event === window.event) + (event.srcElement === inner));
    });
  )js");
  // Capturing listeners run from the window down to outer, in phase 1. On the clicked element
  // itself, in phase 2, registration order alone counts, so "inner bubble" precedes "inner
  // capture" in spite of the flag. Then the event goes up through outer, the body and the document
  // to the window, in phase 3.
  EXPECT_EQ("", call("__dom_click", {"inner"}));
  EXPECT_EQ(
      "window capture window 1 truetruetruetrue|document capture #document 1 truetruetruetrue|"
      "outer capture outer 1 truetruetruetrue|inner bubble inner 2 truetruetruetrue|"
      "inner capture inner 2 truetruetruetrue|outer attribute outer click|"
      "outer bubble outer 3 truetruetruetrue|attached truetruetrue|"
      "document bubble #document 3 truetruetruetrue|window bubble window 3 truetruetruetrue",
      js("log.join('|')"));
  // window.event exists only while a handler runs. It has to be gone after the dispatch, or a page
  // that tests for it would see a stale event.
  EXPECT_EQ("undefined", js("typeof window.event"));

  // The attribute's handler is compiled once; a property set later takes
  // its place in the order, null removes it.
  EXPECT_EQ("true,function", js("(outer.onclick === outer.onclick) + ',' + typeof outer.onclick"));
  // Removing a listener needs the same function object that was added, which is why `removed` and
  // `detached` are kept in variables. The listeners from the first part stay registered, so the
  // log is emptied but still receives their lines.
  run(R"js(
    log = [];
    outer.onclick = function () { log.push("outer property"); };
    var removed = note("removed");
    outer.addEventListener("click", removed);
    outer.removeEventListener("click", removed);
    var detached = function () { log.push("detached"); };
    document.body.attachEvent("onclick", detached);
    document.body.detachEvent("onclick", detached);
  )js");
  call("__dom_click", {"inner"});
  // The new property handler runs just before "outer bubble", so it took over the slot of the
  // attribute's handler. Had it been registered anew it would come after that listener.
  EXPECT_THAT(js("log.join('|')"), HasSubstr("|outer property|outer bubble"));
  EXPECT_THAT(js("log.join('|')"), Not(HasSubstr("removed")));
  EXPECT_THAT(js("log.join('|')"), Not(HasSubstr("detached")));
  run("log = []; outer.onclick = null;");
  call("__dom_click", {"inner"});
  EXPECT_THAT(js("log.join('|')"), Not(HasSubstr("outer property")));
  EXPECT_EQ("null", js("String(outer.onclick)"));
}

// Stopping an event and preventing its default action are independent. A prevented click still
// reaches the body's listener, and a stopped click still navigates. The link's href is "#", so an
// unprevented click asks the host for the page's own address followed by "#".
TEST_F(DomTest, HandlersStopPropagationAndPreventTheDefaultEveryWayPagesDo) {
  struct Case {
    const char* handler;  // the link's onclick attribute
    const char* navigated;
    bool bubbled;  // the body's listener saw the click
  };
  const Case cases[] = {
      {"", "[[\"res://C:%5Cx%5Cquor-setup.exe/page.html#\"]]", true},
      {"return false", "[]", true},
      {"event.preventDefault()", "[]", true},
      {"event.returnValue = false", "[]", true},
      {"window.event.returnValue = false", "[]", true},
      {"return true", "[[\"res://C:%5Cx%5Cquor-setup.exe/page.html#\"]]", true},
      {"event.stopPropagation()", "[[\"res://C:%5Cx%5Cquor-setup.exe/page.html#\"]]", false},
      {"event.cancelBubble = true", "[[\"res://C:%5Cx%5Cquor-setup.exe/page.html#\"]]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    // The link lies in a paragraph inside the body, so the click has to bubble two levels up to
    // reach the listener that is added next. That script also sets `bubbled` back to false, which
    // is needed because the engine and its globals are kept from case to case.
    openBody(std::string("<p><a id=l href=\"#\" onclick=\"") + c.handler + "\">link</a></p>");
    run("var bubbled = false; document.body.addEventListener('click', function () { bubbled = "
        "true; });");
    clearCalls();
    EXPECT_EQ("", call("__dom_click", {"l"}));
    EXPECT_EQ(c.navigated, calls("navigate"));
    EXPECT_EQ(c.bubbled ? "true" : "false", js("String(bubbled)"));
  }
  // A listener that stops at once keeps the ones after it on the same node.
  openBody("<button id=b>b</button>");
  // Both listeners are on the button itself. stopPropagation would let the second run, while
  // stopImmediatePropagation ends the dispatch at once, so `seen` holds only 1.
  run("var seen = []; var b = document.getElementById('b');"
      "b.addEventListener('click', function (e) { seen.push(1); e.stopImmediatePropagation(); });"
      "b.addEventListener('click', function () { seen.push(2); });");
  call("__dom_click", {"b"});
  EXPECT_EQ("1", js("seen.join()"));
  // Events a page makes itself.
  openBody(
      "<button id=d onclick=\"seen.push(event.type + event.isTrusted); return false\">d</button>");
  // The first dispatchEvent gives false because the onclick handler returned false, and isTrusted
  // is false for an event made by a script. The first custom event bubbles to the body, which
  // records true. The second is created without `bubbles` and never gets there, so `seen` keeps
  // its two entries and the last value is "custom".
  EXPECT_EQ(
      "false,clickfalse,true,true,custom",
      js("(function () { seen = []; var d = document.getElementById('d');"
         " var e = document.createEvent('Event'); e.initEvent('click', true, true);"
         " var r = [d.dispatchEvent(e), seen.join()];"
         " document.body.addEventListener('custom', function (ev) { seen.push(ev.target === d); });"
         " r.push(d.dispatchEvent(new Event('custom', {bubbles: true})), seen[1]);"
         " d.dispatchEvent(new Event('custom')); r.push(seen.length == 2 ? 'custom' : 'bubbled');"
         " return r.join(); })()"));
}

TEST_F(DomTest, ClicksHaveTheirDefaultActions) {
  // Each case: the body, the element clicked, and what the document says
  // afterwards through `expression`.
  struct Case {
    const char* body;
    const char* clicked;
    const char* expression;
    const char* expected;
  };
  // Goes in front of each case's body, so its listener is in place before the markup under test is
  // parsed. It sits on the document and logs a click after the handlers of the clicked element
  // have run. For a check box it adds the state at that moment, as in "INPUT:true".
  const char* kTrace =
      "<script>var seen = []; document.addEventListener('click', function (e) {"
      " var t = e.target; seen.push(t.tagName + (t.type == 'checkbox' ? ':' + t.checked : '')); });"
      "</script>";
  // A check box changes before its handlers run and goes back when the click is prevented, so
  // "handler:true,INPUT:true false" means ticked during the event and unticked afterwards. A
  // label's click finishes first and is followed by a second click on the control:
  // "LABEL,INPUT:true". With c().click() inside the button's handler it is the other way round, as
  // the inner click completes before the outer one has bubbled to the document:
  // "INPUT:true,BUTTON".
  const Case cases[] = {
      // A check box has its new state while the handlers run.
      {"<input type=checkbox id=c onclick=\"seen.push('handler:' + this.checked)\">", "c",
       "seen.join() + ' ' + c().checked", "handler:true,INPUT:true true"},
      {"<input type=checkbox id=c checked onclick=\"seen.push('handler:' + this.checked)\">", "c",
       "seen.join() + ' ' + c().checked", "handler:false,INPUT:false false"},
      // ... and gets its old one back when the click is prevented.
      {"<input type=checkbox id=c onclick=\"seen.push('handler:' + this.checked); return false\">",
       "c", "seen.join() + ' ' + c().checked", "handler:true,INPUT:true false"},
      // A label clicks its control with a click of its own.
      {"<input type=checkbox id=c><label id=l for=c>L</label>", "l",
       "seen.join() + ' ' + c().checked", "LABEL,INPUT:true true"},
      {"<label id=l><input type=checkbox id=c> L</label>", "l", "seen.join() + ' ' + c().checked",
       "LABEL,INPUT:true true"},
      // The control inside a label is clicked once.
      {"<label id=l><input type=checkbox id=c> L</label>", "c", "seen.join() + ' ' + c().checked",
       "INPUT:true true"},
      {"<input type=checkbox id=c><label id=l for=c onclick=\"return false\">L</label>", "l",
       "seen.join() + ' ' + c().checked", "LABEL false"},
      {"<label id=l for=nothing>L</label>", "l", "seen.join()", "LABEL"},
      // A change event follows a change.
      {"<input type=checkbox id=c onchange=\"seen.push('change')\">", "c", "seen.join()",
       "INPUT:true,change"},
      // Radio buttons of one name: one of them ticked.
      {"<input type=radio name=r id=r1 checked><input type=radio name=r id=r2>", "r2",
       "document.getElementById('r1').checked + ',' + document.getElementById('r2').checked",
       "false,true"},
      // Links call the host with their absolute address.
      {"<a id=a href=\"#\">x</a>", "a", "__test.calls('navigate')",
       "[[\"res://C:%5Cx%5Cquor-setup.exe/page.html#\"]]"},
      {"<a id=a href=\"#more\">x</a>", "a", "__test.calls('navigate')",
       "[[\"res://C:%5Cx%5Cquor-setup.exe/page.html#more\"]]"},
      {"<a id=a href=\"other.html?x=1\">x</a>", "a", "__test.calls('navigate')",
       "[[\"res://C:%5Cx%5Cquor-setup.exe/other.html?x=1\"]]"},
      {"<a id=a href=\"./d/../up.html\">x</a>", "a", "__test.calls('navigate')",
       "[[\"res://C:%5Cx%5Cquor-setup.exe/up.html\"]]"},
      {"<a id=a href=\"/root.html\">x</a>", "a", "__test.calls('navigate')",
       "[[\"res://C:%5Cx%5Cquor-setup.exe/root.html\"]]"},
      {"<a id=a href=\"https://www.quorsoft.example/a\">x</a>", "a", "__test.calls('navigate')",
       "[[\"https://www.quorsoft.example/a\"]]"},
      {"<a id=a href=\"javascript:seen.push('ran')\">x</a>", "a",
       "seen.join() + ' ' + __test.calls('navigate')", "A,ran []"},
      // The click of an element inside a link follows it.
      {"<a id=a href=\"x.html\"><span id=s>x</span></a>", "s", "__test.calls('navigate')",
       "[[\"res://C:%5Cx%5Cquor-setup.exe/x.html\"]]"},
      // A button does nothing of its own.
      {"<button id=b>b</button>", "b", "seen.join() + ' ' + __test.calls('navigate')", "BUTTON []"},
      // element.click() from the page is a click too.
      {"<input type=checkbox id=c><button id=b onclick=\"c().click()\">b</button>", "b",
       "seen.join() + ' ' + c().checked", "INPUT:true,BUTTON true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // c() looks the check box up at each use and is defined in a script after the body. That is
    // early enough, since the handlers that call it run only when something is clicked.
    openBody(std::string(kTrace) + c.body +
             "<script>function c() { return document.getElementById('c'); }</script>");
    clearCalls();
    EXPECT_EQ("", call("__dom_click", {c.clicked}));
    EXPECT_EQ(c.expected, js(c.expression));
  }
}

// A click from the host stands for a user's click, so it is refused with a text that names the
// reason when the element is absent, disabled or not shown. A script's own click() and focus() do
// not go through this check by the host.
TEST_F(DomTest, OnlyShownEnabledElementsCanBeClickedAndTheyTakeTheFocus) {
  openBody(
      "<button id=b>b</button><button id=off disabled>x</button>"
      "<div class=gone><button id=inside>y</button></div><p id=p hidden>p</p>"
      "<input type=checkbox id=c><div id=d>d</div>",
      "<style>.gone { display: none }</style>");
  EXPECT_EQ("error: no element nothing", call("__dom_click", {"nothing"}));
  EXPECT_EQ("error: off is disabled", call("__dom_click", {"off"}));
  EXPECT_EQ("error: inside is not shown", call("__dom_click", {"inside"}));
  EXPECT_EQ("error: p is not shown", call("__dom_click", {"p"}));
  // None of the four refused clicks may have moved the focus, and the load has not set one either.
  EXPECT_EQ("", call("__dom_focused"));
  EXPECT_EQ("", call("__dom_click", {"b"}));
  EXPECT_EQ("button#b", call("__dom_focused"));
  // A div cannot take the focus; the button keeps it.
  EXPECT_EQ("", call("__dom_click", {"d"}));
  EXPECT_EQ("button#b", call("__dom_focused"));
  EXPECT_EQ("", call("__dom_click", {"c"}));
  EXPECT_EQ("input#c", call("__dom_focused"));
  // An element without an id, by a selector.
  EXPECT_EQ("", call("__dom_click", {"body > button"}));
  EXPECT_EQ("button#b", call("__dom_focused"));

  // __dom_tick clicks only to change the box (ticked by the click above).
  run("var clicks = 0; document.getElementById('c').onclick = function () { clicks++; };");
  // The box is ticked at this point, so the four calls ask for 1, 0, 0 and 1 and only the second
  // and the last change anything. That makes two clicks and leaves the box ticked.
  EXPECT_EQ("", call("__dom_tick", {"c", "1"}));
  EXPECT_EQ("", call("__dom_tick", {"c", "0"}));
  EXPECT_EQ("", call("__dom_tick", {"c", "0"}));
  EXPECT_EQ("", call("__dom_tick", {"c", "1"}));
  EXPECT_EQ("2 true", js("clicks + ' ' + document.getElementById('c').checked"));
  EXPECT_EQ("error: b is not a check box", call("__dom_tick", {"b", "1"}));

  // focus() takes shown, focusable elements only; activeElement is the body
  // without one.
  EXPECT_EQ("button#b|body", js("(function () {"
                                "  document.getElementById('inside').focus();"
                                "  document.getElementById('d').focus();"
                                "  document.getElementById('b').focus();"
                                "  var first = document.activeElement;"
                                "  first.blur();"
                                "  return first.tagName.toLowerCase() + '#' + first.id + '|' +"
                                "         document.activeElement.tagName.toLowerCase(); })()"));
  // A refusal is the result of the call and nothing more; the fake host's journal stays empty.
  EXPECT_EQ("[]", calls("journal"));
}

// ---------------------------------------------------------------------------
// What shows

TEST_F(DomTest, StyleSheetsHideWhatTheirDisplayNoneRulesSelect) {
  struct Case {
    const char* css;
    const char* body;  // the element with "TARGET" inside it
    bool shown;
  };
  // The selector's weight decides before the order of the rules: "#main .shown" has an id and a
  // class and beats the later ".hidden", which has one class. With equal weight the later rule
  // counts. In the unknown cases the whole rule has to be dropped. For @media that includes the
  // nested braces, since reading the rule inside as a normal one would hide the paragraph.
  const Case cases[] = {
      {".hidden { display: none }", "<p class=\"x hidden\">TARGET</p>", false},
      {".hidden { display: none }", "<p class=\"hiddenx\">TARGET</p>", true},
      {"#a { display:none; }", "<p id=a>TARGET</p>", false},
      {"p { display: none }", "<div><p>TARGET</p></div>", false},
      {"P { DISPLAY: NONE }", "<p>TARGET</p>", false},
      {"p.x { display: none }", "<p class=x>TARGET</p>", false},
      {"p.x { display: none }", "<p class=y>TARGET</p>", true},
      {"p.x { display: none }", "<div class=x>TARGET</div>", true},
      {".a.b { display: none }", "<p class=\"b a\">TARGET</p>", false},
      {".a.b { display: none }", "<p class=a>TARGET</p>", true},
      // Descendants and children.
      {".noheader #header_ctnr { display: none }",
       "<div class=noheader><div><div id=header_ctnr>TARGET</div></div></div>", false},
      {".noheader #header_ctnr { display: none }", "<div id=header_ctnr>TARGET</div>", true},
      {".a > .c { display: none }", "<div class=a><div><p class=c>TARGET</p></div></div>", true},
      {".a > .c { display: none }", "<div class=a><p class=c>TARGET</p></div>", false},
      {"div .a p { display: none }", "<div><span class=a><p>TARGET</p></span></div>", false},
      // Comma lists, comments, attribute selectors.
      {".template, .hidden { display: none }", "<div class=template>TARGET</div>", false},
      {"/* .x { display: none } */ .y { color: red }", "<p class=x>TARGET</p>", true},
      {"[data-off] { display: none }", "<p data-off>TARGET</p>", false},
      {"input[type=checkbox] { display: none } ", "<p>TARGET</p>", true},
      // What the model does not know is left out.
      {"p:hover { display: none }", "<p>TARGET</p>", true},
      {"@media print { p { display: none } } .z { display: none }", "<p>TARGET</p>", true},
      {"h1 + p { display: none }", "<h1>h</h1><p>TARGET</p>", true},
      // The cascade: the weightier selector, then the later rule.
      {"#main .shown { display: block } .hidden { display: none }",
       "<div id=main><p class=\"shown hidden\">TARGET</p></div>", true},
      {".a { display: none } .a { display: block }", "<p class=a>TARGET</p>", true},
      {".a { display: block } .a { display: none }", "<p class=a>TARGET</p>", false},
      // Inline style wins, unless the rule is important.
      {"", "<p style=\"display:none\">TARGET</p>", false},
      {".a { display: none }", "<p class=a style=\"display: block\">TARGET</p>", true},
      {".a { display: none !important }", "<p class=a style=\"display: block\">TARGET</p>", false},
      // Hidden by an ancestor, by the hidden attribute; never shown.
      {".off { display: none }", "<div class=off><div><b>TARGET</b></div></div>", false},
      {"", "<div hidden><b>TARGET</b></div>", false},
      {"", "<noscript>TARGET</noscript>", false},
      {"", "<template>TARGET</template>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.css) + " | " + c.body);
    // The sheet goes into the head, so the rules are there before the body is parsed. An empty
    // `css` gives an empty style element, and the case then depends on inline style, attributes or
    // the element's kind alone.
    openBody(c.body, std::string("<style>") + c.css + "</style>");
    if (c.shown) {
      EXPECT_THAT(shownBody(), HasSubstr("TARGET"));
    } else {
      EXPECT_THAT(shownBody(), Not(HasSubstr("TARGET")));
    }
  }

  // Scripts change what shows; a style sheet is read from the host.
  call("__test.addFile", {"look.css", ".hidden { display: none }"});
  // Adding a file does not open it, but the earlier documents may have left calls in the record,
  // and the checks below compare complete lists.
  clearCalls();
  openBody("<p id=p>TARGET</p>",
           "<link rel=\"stylesheet\" type=\"text/css\" href=\"look.css\">"
           "<link rel=stylesheet href=\"absent.css\"><link rel=icon href=i.ico>");
  // The two links with rel=stylesheet are requested, with absolute addresses and in document
  // order. The icon is not requested. The sheet that the host does not have is reported to the
  // journal as missing, and the page still loads with the other one applied.
  EXPECT_EQ(
      "[[\"res://C:%5Cx%5Cquor-setup.exe/look.css\"],[\"res://C:%5Cx%5Cquor-setup.exe/"
      "absent.css\"]]",
      calls("resource"));
  EXPECT_EQ("[[{\"kind\":\"missing\",\"url\":\"res://C:%5Cx%5Cquor-setup.exe/absent.css\"}]]",
            calls("journal"));
  EXPECT_EQ("TARGET", shownBody());
  // What shows is worked out again at each request. The new class hides the paragraph, the inline
  // style then outweighs the class, and setting the inline value to an empty string removes it, so
  // that the class applies again.
  run("document.getElementById('p').className = 'hidden';");
  EXPECT_EQ("", shownBody());
  run("document.getElementById('p').style.display = 'inline';");
  EXPECT_EQ("TARGET", shownBody());
  run("document.getElementById('p').style.display = '';");
  EXPECT_EQ("", shownBody());
  // The three values come from three sources: the style sheet's rule for the class, the built-in
  // display of the body, and the built-in display of a span that is not in the document at all.
  EXPECT_EQ("none,block,inline", js("[getComputedStyle(document.getElementById('p')).display,"
                                    " getComputedStyle(document.body).display,"
                                    " window.getComputedStyle(document.createElement('span'))."
                                    "getPropertyValue('display')].join()"));
}

// Checks the text form in which __dom_shown gives a page: one line per block, runs of white space
// as one blank, table cells of a row on one line, and no empty lines, so "a<br>b<br><br>c" gives
// three lines. The page tests further down compare against this form.
TEST_F(DomTest, ShownTextIsTheLinesAUserReads) {
  struct Case {
    const char* body;
    const char* shown;
  };
  // Controls are drawn with marks: [x] and [ ] for check boxes, (o) and ( ) for radio buttons,
  // {Ann} for a text field, [OK] for buttons, [two v] for the selected option, _there_ for a link.
  // An <a> without href is plain text. No-break spaces become blanks but are not collapsed, so two
  // of them stay two.
  const Case cases[] = {
      {"<div>a</div><div>b</div>", "a\nb"},
      {"<p>  lots   of \n\t space </p>", "lots of space"},
      {"<span>a</span><span>b</span> c", "ab c"},
      {"a<br>b<br><br>c", "a\nb\nc"},
      {"<div>x<div>y</div>z</div>", "x\ny\nz"},
      {"<ul><li>one</li><li>two</li></ul><ol><li>three</ol>", "one\ntwo\nthree"},
      {"<h2>Head</h2><form>in form</form><section>s</section>", "Head\nin form\ns"},
      {"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>", "a b\nc"},
      {"<div><input type=checkbox id=c checked><label for=c>Yes</label></div>"
       "<div><input type=checkbox><label>No</label></div>",
       "[x] Yes\n[ ] No"},
      {"<input type=radio checked>A <input type=radio>B", "(o) A ( ) B"},
      {"Name <input value=\"Ann\"> <input type=hidden value=h> <input type=submit value=Go>",
       "Name {Ann} [Go]"},
      {"<button>OK</button><button> Can<b>cel</b> </button>", "[OK] [Cancel]"},
      {"<p>Go <a href=\"#\">there</a> now, <a>not a link</a></p>", "Go _there_ now, not a link"},
      {"<div>a<script>var x;</script><style>p{}</style><span style=\"display:none\">z</span></div>",
       "a"},
      {"a&nbsp;&nbsp;b &amp; c", "a  b & c"},
      {"<img src=x.png alt=Picture>text", "text"},
      {"a<span class=blk>b</span>c", "a\nb\nc"},
      {"<select><option>one<option selected>two</select>", "[two v]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    openBody(c.body, "<style>.blk { display: block }</style>");
    EXPECT_EQ(c.shown, shownBody());
  }
  // The title and the language come first; innerText is the same text
  // without the controls' marks.
  open(
      "<html lang=\"pt-BR\"><title>  Quor \n Setup </title><body><div id=d>one<p>two</p>"
      "<button>b</button></div></body></html>");
  EXPECT_EQ("title: Quor Setup\nlang: pt-BR\none\ntwo\n[b]", call("__dom_shown"));
  // The button's label appears as "b" here and as "[b]" in the line above, as the marks belong to
  // the host's view and must not leak into what a page reads.
  EXPECT_EQ("one\ntwo\nb", js("document.getElementById('d').innerText"));
  // Without a title element the title line is still written, with nothing after the colon, whereas
  // a missing language leaves out its whole line. shownBody() depends on both being optional.
  open("<body>x</body>");
  EXPECT_EQ("title: \nx", call("__dom_shown"));
}

// ---------------------------------------------------------------------------
// Timers, keys, the load, errors

TEST_F(DomTest, TimersRunOnceWhenTheHostFiresThemAndIntervalsUntilCleared) {
  openBody("");
  // Five timers are set, and the fake host numbers them from 101 in this order. They cover
  // arguments passed to the function, a timer cleared before it is due, code given as text, an
  // interval that ends itself on its third tick, and a function that throws.
  run(R"js(
    var ran = [];
    var once = setTimeout(function (a, b) { ran.push("once " + a + b + (this === window)); }, 10, "x", "y");
    var cleared = setTimeout(function () { ran.push("cleared"); }, 20);
    clearTimeout(cleared);
    var code = setTimeout("ran.push('code')", -5);
    var ticks = 0;
    var interval = setInterval(function () { ran.push("tick " + (++ticks)); if (ticks == 3) clearInterval(interval); }, 50);
    var failing = setTimeout(function () { throw new Error("timer broke"); }, 0);
  )js");
  // Each pair is the delay and the host's number. The negative delay -5 is passed on as 0.
  EXPECT_EQ("[[10,101],[20,102],[0,103],[50,104],[0,105]]", calls("setTimer"));
  EXPECT_EQ("[[102]]", calls("clearTimer"));
  EXPECT_EQ("false", js("String(once == 101 || code == 103)"));  // the page's ids are its own
  EXPECT_EQ("", fire("101"));
  EXPECT_EQ("", fire("101"));  // once
  EXPECT_EQ("", fire("102"));  // cleared
  EXPECT_EQ("", fire("103"));
  EXPECT_EQ("error: timer broke", fire("105"));
  // Each tick of the interval arms the host's timer again, until cleared.
  EXPECT_EQ("[[104,50]]", js("__test.timers()"));
  // The interval gets a new host timer for each tick: 104 leads to 106 and 106 to 107, as 105 was
  // taken by the failing timer. Each tick must be fired by its new number.
  EXPECT_EQ("", fire("104"));
  EXPECT_EQ("", fire("106"));
  EXPECT_EQ("[[107,50]]", js("__test.timers()"));
  EXPECT_EQ("", fire("107"));
  EXPECT_EQ("[]", js("__test.timers()"));
  // The third tick still armed timer 108 before it ran the function, and the clearInterval inside
  // the function then cleared it. If the timer were armed after the function, the interval would
  // start again in spite of the clearing.
  EXPECT_EQ("[[102],[108]]", calls("clearTimer"));
  // The error of timer 105 went back to the host as the result of the call and is not written to
  // the journal as well.
  EXPECT_EQ("[]", calls("journal"));
  EXPECT_EQ("once xytrue,code,tick 1,tick 2,tick 3", js("ran.join()"));
  // A new document clears the old one's timers.
  run("setTimeout(function () {}, 1);");
  // The pending timer, number 109, belongs to the document that is being replaced. It has to be
  // cleared at the host, or it would run a function of the old page inside the new one.
  openBody("");
  EXPECT_EQ("[[102],[108],[109]]", calls("clearTimer"));
}

// The host sends a key by name and gets an empty string when the page took it, or "unhandled" when
// the host may use it for itself. A check of the result alone does not show what the key did, so
// `seen` records the clicks it caused.
TEST_F(DomTest, KeysClickFocusedControlsAndTabMovesTheFocus) {
  openBody(
      "<a id=link href=\"#\" onclick=\"seen.push('link'); return false\">l</a>"
      "<input type=checkbox id=box><button id=hid style=\"display:none\">h</button>"
      "<button id=off disabled>o</button><div id=div tabindex=0>d</div>"
      "<button id=btn accesskey=U onclick=\"seen.push('btn')\">b</button>"
      "<button id=first tabindex=2>f</button>",
      "<script>var seen = [];</script>");
  // Nothing has the focus after the load, so Enter has no control to click.
  EXPECT_EQ("unhandled", call("__dom_key", {"Enter"}));
  // Tab: positive tab indexes first, then document order, wrapping; hidden
  // and disabled elements are passed over.
  std::vector<std::string> order;
  // Six steps go once through the five elements and back to the first. The button with tabindex=2
  // leads; the div's tabindex=0 makes it focusable but leaves it in document order. The hidden
  // button "hid" and the disabled "off" do not appear.
  for (int i = 0; i < 6; i++) {
    EXPECT_EQ("", call("__dom_key", {"Tab"}));
    order.push_back(call("__dom_focused"));
  }
  EXPECT_THAT(order, testing::ElementsAre("button#first", "a#link", "input#box", "div#div",
                                          "button#btn", "button#first"));
  // Going backwards from the first element wraps to the last one in the order, the button "btn".
  EXPECT_EQ("", call("__dom_key", {"Shift+Tab"}));
  EXPECT_EQ("button#btn", call("__dom_focused"));
  EXPECT_EQ("", call("__dom_key", {"Enter"}));
  EXPECT_EQ("", call("__dom_key", {"Space"}));
  EXPECT_EQ("btn,btn", js("seen.join()"));
  EXPECT_EQ("unhandled", call("__dom_key", {"Escape"}));
  run("document.getElementById('box').focus();");
  // The kinds of control differ in the keys they take: a button is clicked by Enter and by Space,
  // a check box by Space only and a link by Enter only. A key that the focused element does not
  // take is "unhandled" even though something has the focus.
  EXPECT_EQ("unhandled", call("__dom_key", {"Enter"}));
  EXPECT_EQ("", call("__dom_key", {"Space"}));
  EXPECT_EQ("true", js("String(document.getElementById('box').checked)"));
  run("document.getElementById('link').focus();");
  EXPECT_EQ("", call("__dom_key", {"Enter"}));
  EXPECT_EQ("unhandled", call("__dom_key", {"Space"}));
  EXPECT_EQ("btn,btn,link", js("seen.join()"));
  // An access key focuses and clicks its element.
  EXPECT_EQ("", call("__dom_key", {"Alt+u"}));
  // "Alt+u" finds accesskey=U, so the letter's case does not matter. The focus has moved from the
  // link to the button along with the click.
  EXPECT_EQ("button#btn", call("__dom_focused"));
  EXPECT_EQ("btn,btn,link,btn", js("seen.join()"));
  EXPECT_EQ("unhandled", call("__dom_key", {"Alt+z"}));
  // A page that takes the key itself.
  run("document.addEventListener('keydown', function (e) { if (e.keyCode == 13) "
      "e.preventDefault(); });");
  // The button has the focus and Enter would click it, but the page's keydown listener prevents
  // that. The key still counts as handled, so the result is empty and `seen` stays as it was.
  EXPECT_EQ("", call("__dom_key", {"Enter"}));
  EXPECT_EQ("btn,btn,link,btn", js("seen.join()"));
  EXPECT_EQ("unhandled", call("__dom_key", {"F5"}));
}

// Calls __dom_load and __dom_nextScript directly instead of open(), because the replies themselves
// are under test and the named script files do not exist. Nothing is run for the two "src"
// replies.
TEST_F(DomTest, ScriptsComeInDocumentOrderAndLoadListenersInRegistrationOrder) {
  call("__dom_load",
       {"<html><head><script src=\"runtime.js\"></script><script type=\"text/template\">no</script>"
        "<script src=\"\"></script><script>"
        "var order = [], states = [document.readyState];"
        "addEventListener('load', function (e) { order.push('listener ' + (e.target === "
        "document)); });"
        "window.onload = function () { order.push('replaced by the body'); };"
        "attachEvent('onload', function () { order.push('attached ' + (window.event.type)); });"
        "document.addEventListener('DOMContentLoaded', function () { order.push('ready ' + "
        "document.readyState); });"
        "</script></head><body onload=\"order.push('body ' + document.readyState)\">"
        "<script src=\"sub/../two.js?v=1\"></script>"
        "<script language=\"JScript\">addEventListener('load', function () { order.push('late'); "
        "});</script>"
        "</body></html>",
        "res://C:%5Cx%5Cquor-setup.exe/dir/page.html#top"});
  // The base is the page's folder /dir/; the page's own "#top" plays no part in it.
  EXPECT_EQ("src res://C:%5Cx%5Cquor-setup.exe/dir/runtime.js", call("__dom_nextScript"));
  // The script of type text/template and the one with an empty src are passed over, so the next
  // reply is the inline code. "text " is five characters long, hence the code from position 5 on.
  std::string inline1 = call("__dom_nextScript");
  EXPECT_EQ("text var order", inline1.substr(0, 14));
  run(inline1.substr(5));
  // The path "sub/../two.js" is reduced to "two.js" within /dir/, and the query stays on the
  // address.
  EXPECT_EQ("src res://C:%5Cx%5Cquor-setup.exe/dir/two.js?v=1", call("__dom_nextScript"));
  std::string inline2 = call("__dom_nextScript");
  run(inline2.substr(5));
  EXPECT_EQ("", call("__dom_nextScript"));
  EXPECT_EQ("", call("__dom_nextScript"));
  // The page's script stored readyState while it ran, before __dom_fireLoad, so it has to be
  // "loading".
  EXPECT_EQ("loading", js("states.join()"));
  EXPECT_EQ("", call("__dom_fireLoad"));
  // DOMContentLoaded comes first, with the state "interactive", and the load listeners follow with
  // "complete". The body's onload attribute replaces the function set as window.onload but keeps
  // its place, between the first listener and the attached one. The listener added by the last
  // script is called last.
  EXPECT_EQ("ready interactive,listener true,body complete,attached load,late", js("order.join()"));

  // document.write puts its markup after the script that runs.
  openBody(
      "<p>before</p><script id=s>document.write('<b>' + document.currentScript.id + "
      "'</b>');</script>"
      "<p>after</p>");
  // The written markup holds the script's own id, so this also shows that document.currentScript
  // was set while the script ran. The text stands between the two paragraphs, directly after the
  // script.
  EXPECT_EQ("before\ns\nafter", shownBody());

  // Every listener runs; the first error comes back.
  openBody(
      "<script>"
      "var ran = [];"
      "addEventListener('load', function () { ran.push(1); throw new Error('first'); });"
      "addEventListener('load', function () { ran.push(2); null.x(); });"
      "addEventListener('load', function () { ran.push(3); });"
      "</script>");
  EXPECT_EQ("1,2,3", js("ran.join()"));
  // The load's errors go to the journal with the event and its target as well as coming back to
  // the host. The second listener's error is of no account for the result, as the first one is
  // reported.
  EXPECT_THAT(calls("journal"),
              HasSubstr("{\"kind\":\"error\",\"message\":\"first\",\"event\":\"load\","
                        "\"target\":\"window\"}"));
  // A page may throw a plain value. It has no `message`, so its own text follows "error: ".
  EXPECT_EQ("error: text thrown", open("<body onload=\"throw 'text thrown'\"></body>"));
}

// The host calls these functions from native code, so a failure has to come back as a text that
// begins with "error: ". The three calls at the start need a fresh engine in which no document has
// been loaded, so nothing may be opened before them.
TEST_F(DomTest, HostCallsReturnErrorsAndNeverThrow) {
  // Before any document.
  EXPECT_EQ("error: no document", call("__dom_click", {"x"}));
  EXPECT_EQ("error: no document", call("__dom_shown"));
  EXPECT_EQ("error: no document", call("__dom_nextScript"));
  openBody(
      "<button id=b onclick=\"undefinedFunction()\">b</button>"
      "<button id=c onclick=\"this is not code\">c</button>"
      "<input type=checkbox id=box onclick=\"throw new Error('box broke')\">");
  // The first handler fails when it runs, the second already when its text is compiled. Both must
  // end as the result of the click, and the document must stay usable for the calls that follow.
  EXPECT_THAT(call("__dom_click", {"b"}), testing::StartsWith("error: "));
  EXPECT_THAT(call("__dom_click", {"c"}), testing::StartsWith("error: "));
  EXPECT_EQ("error: box broke", call("__dom_tick", {"box", "1"}));
  // Only a prevented click puts the box back. An error in the handler does not prevent it, so the
  // box stays ticked.
  EXPECT_EQ("true", js("String(document.getElementById('box').checked)"));
  run("document.getElementById('b').focus();");
  // Enter clicks the focused button, and the error of its handler passes through __dom_key in the
  // same way.
  EXPECT_THAT(call("__dom_key", {"Enter"}), testing::StartsWith("error: "));
  // A page's own click() outside the host's calls throws the handler's error
  // to the page, after the other handlers.
  EXPECT_EQ("box broke|true",
            js("(function () { var also = false; var box = document.getElementById('box');"
               " box.addEventListener('click', function () { also = true; });"
               " try { box.click(); return 'no error'; } catch (e) { return e.message + '|' + "
               "also; } })()"));

  // The error event a host asks for, until cleared.
  EXPECT_EQ("", call("__dom_setErrorEvent",
                     {"'x' is undefined", "res://a/p.html", "12", "5", "-2146823279"}));
  // The host passes its values as text, and the page sees the line as a number. The event can be
  // reached both as window.event and as the global `event`.
  EXPECT_EQ("'x' is undefined|res://a/p.html|12|5|-2146823279|number",
            js("[event.errorMessage, window.event.errorUrl, event.errorLine, event.errorCharacter,"
               " event.errorCode, typeof event.errorLine].join('|')"));
  EXPECT_EQ("", call("__dom_clearEvent"));
  EXPECT_EQ("undefined", js("typeof window.event"));

  // alert goes to the host and returns.
  run("alert('hello'); alert(); alert(5);");
  // A missing argument reaches the host as an empty string, and a number as its text.
  EXPECT_EQ("[[\"hello\"],[\"\"],[\"5\"]]", calls("alert"));
}

// Looks at the document from the native side, through IDispatch alone, as a host does that asks a
// browser control for its document and goes on to the window from there.
TEST_F(DomTest, TheDocumentIsAnAutomationObjectThatLeadsToTheWindow) {
  openBody("<p>x</p>");
  // The test owns this reference and gives it back with VariantClear at the end. The object must
  // stay alive until then, as its properties are read below.
  VARIANT document = engine_->callValue("__dom_document");
  ASSERT_EQ(VT_DISPATCH, document.vt);
  // Reads a property by name. If the name is unknown the VARIANT stays VT_EMPTY, which the checks
  // of `vt` catch. The caller owns the result and has to clear it. The const_cast is there because
  // GetIDsOfNames takes names that are not const.
  auto property = [](IDispatch* object, const wchar_t* name) {
    VARIANT value;
    VariantInit(&value);
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = 0;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    if (SUCCEEDED(object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id))) {
      object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &value,
                     nullptr, nullptr);
    }
    return value;
  };
  // COM promises the same pointer for one object only when it is asked for IID_IUnknown; other
  // interface pointers to that object may differ. The reference is released at once, so the result
  // is good for comparing and not for calling. The caller's own reference keeps the object alive
  // meanwhile.
  auto identity = [](IUnknown* object) {
    IUnknown* unknown = nullptr;
    object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
    if (unknown) unknown->Release();
    return unknown;
  };
  VARIANT url = property(document.pdispVal, L"URL");
  EXPECT_EQ(kUrl, variantText(url));
  VariantClear(&url);
  // The three names must lead to the engine's global object itself, since scripts find their
  // functions and variables there. A separate window object would look right and lack them.
  for (const wchar_t* name : {L"parentWindow", L"defaultView", L"Script"}) {
    VARIANT window = property(document.pdispVal, name);
    ASSERT_EQ(VT_DISPATCH, window.vt) << name;
    EXPECT_EQ(identity(engine_->global()), identity(window.pdispVal));
    VariantClear(&window);
  }
  VariantClear(&document);
}

// ---------------------------------------------------------------------------
// The launcher's pages

const char* const kLanguages[] = {"de", "en",    "es", "fr",    "it",   "ja",
                                  "ko", "pt_BR", "sv", "zh_CN", "zh_TW"};

// The Strings of a WixLocalization text, by Id.
std::map<std::string, std::string> wxlStrings(const std::string& xml) {
  std::map<std::string, std::string> strings;
  // Compiled once, as it is used for many files. It finds elements whose only attribute is Id and
  // whose text has no "<", so markup within a text has to be written with references.
  static const std::regex string("<String Id=\"([^\"]+)\">([^<]*)</String>");
  for (std::sregex_iterator it(xml.begin(), xml.end(), string), end; it != end; ++it) {
    std::string text = (*it)[2];
    // "&amp;" must come last. Decoded first, it would turn "&amp;lt;" into "&lt;" and the next
    // pass would make "<" of that, where the text means the four characters "&lt;".
    for (const auto& reference : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
      for (size_t at; (at = text.find(reference.first)) != std::string::npos;) {
        text.replace(at, reference.first.size(), reference.second);
      }
    }
    strings[(*it)[1]] = text;
  }
  return strings;
}

// A text of a .wxl as the page shows it: without its access key marker,
// its links "[label]" as "_label_", white space collapsed, no-break spaces
// as blanks.
std::string asShown(std::string text) {
  // Only the first "&" is the marker, so "&Later" becomes "Later" and a second one in the same
  // text stays. A text without a marker is left alone.
  size_t marker = text.find('&');
  if (marker != std::string::npos) text.erase(marker, 1);
  text = std::regex_replace(text, std::regex("\\[([^\\[\\]]+)\\]"), "_$1_");
  // Collapsing must come before the no-break spaces, two bytes each in UTF-8, become blanks in the
  // next line. In the other order two of them would shrink to one, while the page shows two.
  text = std::regex_replace(text, std::regex("[ \\t\\r\\n]+"), " ");
  return std::regex_replace(text, std::regex("\xc2\xa0"), " ");
}

// Adds what the launcher's real pages need: an address per page, the host's language, the
// launcher's way of calling page functions, and a view of the warnings the pages log.
class PageTest : public DomTest {
 protected:
  std::string pageUrl(const std::string& page) {
    return "res://C:%5Cx%5Cquor-setup.exe/" + page + ".html";
  }
  // Opens the page in `language` as the launcher's control does.
  std::string openPage(const std::string& page, const std::string& language) {
    // The language must be set before the page opens, because the page's texts are already in
    // place when its load event has run. It stays set in the fake host until the next openPage or
    // restart. A page missing from the folder makes at() throw, which ends the test as a failure.
    js("__test.locale = " + standin::jsonText(language));
    return open(pageFiles().at(page + ".html"), pageUrl(page));
  }
  // Runs `code` as the launcher runs its calls of the page's functions: the
  // global object's eval, called through the engine's global dispatch.
  void launcherEval(const std::string& code) { call("eval", {code}); }
  // The page's own calls of external.log at WARNING or ERROR.
  std::string complaints() {
    // Each recorded call of external.log starts with its level. All but TRACE and INFO are kept,
    // one per line, so an empty string means that the page had nothing to complain about and a
    // failure prints the messages themselves.
    return js(
        "(function () { var all = JSON.parse(__test.calls('log')), bad = [];"
        " for (var i = 0; i < all.length; i++) if (all[i][0] != 'TRACE' && all[i][0] != 'INFO')"
        " bad.push(all[i].join(' ')); return bad.join('\\n'); })()");
  }
};

TEST_F(PageTest, EveryPageShowsItsTextsInEveryLanguage) {
  // Each page's texts by whether they show once the page has loaded.
  struct Page {
    const char* name;
    // The entries here and in the next two lists are Ids of the .wxl strings. The ids in `hidden`
    // must also be ids of elements in the page, since the test reads the innerHTML of those.
    std::vector<std::string> shown;
    std::vector<std::string> hidden;
    // Kept apart from `shown` because a button's text is expected inside square brackets, which
    // shows that it is a button and not just text.
    std::vector<std::string> buttons;
  };
  const Page pages[] = {
      {"quorscrub",
       {"headerText", "description", "manageListLink", "uninstallInfo", "moreInfo"},
       {},
       {"laterBtn", "uninstallBtn"}},
      {"quorscrub_versions",
       {"description", "uninstallInfo", "moreInfo"},
       {},
       {"backBtn", "nextBtn"}},
      {"quorscrub_progress",
       {"statusLbl"},
       {"uninstallStatusFormat", "completeStatus", "failedStatus", "viewListLink", "nextBtn"},
       {}},
      {"quorscrub_complete",
       {},
       {"uninstalledVersionsText", "remainingVersionsText"},
       {"closeBtn"}},
      {"quorscrub_drs", {"headerText", "description"}, {}, {"nextBtn"}},
  };
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  // Milliseconds since `start`. The times are printed at the end and nothing is expected of them,
  // so a slow machine cannot fail the test.
  auto since = [&frequency](const LARGE_INTEGER& start) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) /
           static_cast<double>(frequency.QuadPart);
  };
  double slowest = 0;
  double total = 0;
  double engines = 0;
  int loads = 0;
  for (const Page& page : pages) {
    for (const char* language : kLanguages) {
      SCOPED_TRACE(std::string(page.name) + " " + language);
      LARGE_INTEGER start;
      QueryPerformanceCounter(&start);
      // A new engine for each page and language, so that no globals, timers or recorded calls come
      // from the page before. It also checks the script errors of the previous load. Its time is
      // added up separately from the loading.
      restart();
      engines += since(start);
      QueryPerformanceCounter(&start);
      EXPECT_EQ("", openPage(page.name, language));
      double ms = since(start);
      slowest = std::max(slowest, ms);
      total += ms;
      loads++;

      // The file's name is folded to match the keys: for "quorscrub" and "pt_BR" it is
      // "quorscrub_pt_br.wxl". The page's language attribute needs a different form, "pt-BR",
      // which is made below.
      std::map<std::string, std::string> texts =
          wxlStrings(pageFiles().at(std::string(page.name) + "_" + lowerCase(language) + ".wxl"));
      std::string shown = call("__dom_shown");
      std::string tag = language;
      std::replace(tag.begin(), tag.end(), '_', '-');
      EXPECT_THAT(shown, testing::StartsWith("title: " + texts["title"] + "\nlang: " + tag + "\n"));
      // Without this an absent or empty title would pass the check above, since operator[] gives
      // an empty string for an Id that is not there.
      EXPECT_THAT(texts["title"], HasSubstr("Quor"));
      // Starts at one for the title, which has been checked by itself and is in none of the three
      // lists.
      size_t classified = 1;
      for (const std::string& id : page.shown)
        EXPECT_THAT(shown, HasSubstr(asShown(texts.at(id)))) << id;
      for (const std::string& id : page.buttons) {
        EXPECT_THAT(shown, HasSubstr("[" + asShown(texts.at(id)) + "]")) << id;
      }
      for (const std::string& id : page.hidden) {
        EXPECT_THAT(shown, Not(HasSubstr(asShown(texts.at(id))))) << id;
        // ... though the page has the text.
        EXPECT_NE("", js("document.getElementById(" + standin::jsonText(id) + ").innerHTML")) << id;
      }
      classified += page.shown.size() + page.hidden.size() + page.buttons.size();
      // Ties the lists to the files: a text added to a .wxl without an entry in the table above
      // fails here. For "quorscrub" the count is 1 + 5 + 0 + 2 = 8.
      EXPECT_EQ(texts.size(), classified) << "every text of the page is shown or hidden above";
      EXPECT_EQ("", complaints());
      EXPECT_EQ("[]", calls("journal"));
      // A page may set several window properties while it loads. The last of them has to be the
      // title, and with the same text the document has.
      EXPECT_EQ("[[\"title\"," + js("JSON.stringify(document.title)") + "]]",
                js("JSON.stringify(JSON.parse(__test.calls('setWindowProp')).slice(-1))"));
    }
  }
  printf(
      "a new engine with dom.js: %.1f ms on average; loading a page (its scripts, its load "
      "event): %.1f ms on average, %.1f ms at most (%d loads)\n",
      engines / loads, total / loads, slowest, loads);
}

TEST_F(PageTest, TheVersionsPageListsTicksAndReportsTheSelection) {
  EXPECT_EQ("", openPage("quorscrub_versions", "en"));
  // The page's own load handler puts the focus on the button, so a user can press Enter straight
  // away.
  EXPECT_EQ("button#nextBtn", call("__dom_focused"));
  // The launcher fills the list after the load. The text given to updateListItems has one digit
  // for each row: "10" ticks row 0 and leaves row 1 unticked.
  launcherEval(
      "addListItem('0', 'Quor 7 Update 80'); addListItem('1', 'Quor 8 Update 191 (64-bit)');"
      " updateListItems('10');");
  EXPECT_THAT(shownBody(), HasSubstr("\n[x] Quor 7 Update 80\n[ ] Quor 8 Update 191 (64-bit)\n"));
  EXPECT_EQ("row selected|row odd", js("document.getElementById('checkbox0').className + '|' +"
                                       " document.getElementById('checkbox1').className"));
  clearCalls();
  // The label's click reaches the list twice: its own, then the box's.
  EXPECT_EQ("", call("__dom_click", {"#checkbox1 label"}));
  // The label's own click does not change the box yet, so the page must report once, with the
  // state after the box's click: both rows ticked, "11".
  EXPECT_EQ("[[\"checkbox_clicked\",\"11\"]]", calls("notify"));
  EXPECT_THAT(shownBody(), HasSubstr("\n[x] Quor 7 Update 80\n[x] Quor 8 Update 191 (64-bit)\n"));
  clearCalls();
  // Starting from "11", the click on box 0 gives "01". Asking for box 1 to be ticked changes
  // nothing and reports nothing, unticking it gives "00", and Space toggles it again, as that
  // click left the focus on it: "01".
  EXPECT_EQ("", call("__dom_click", {"0"}));
  EXPECT_EQ("", call("__dom_tick", {"1", "1"}));
  EXPECT_EQ("", call("__dom_tick", {"1", "0"}));
  EXPECT_EQ("", call("__dom_key", {"Space"}));
  EXPECT_EQ(
      "[[\"checkbox_clicked\",\"01\"],[\"checkbox_clicked\",\"00\"],[\"checkbox_clicked\",\"01\"]]",
      calls("notify"));
  clearCalls();
  EXPECT_EQ("", call("__dom_click", {"nextBtn"}));
  EXPECT_EQ("", call("__dom_click", {"backBtn"}));
  // The page reports its back button to the launcher as "cancel"; there is no separate message for
  // going back.
  EXPECT_EQ("[[\"next\"],[\"cancel\"]]", calls("notify"));
  EXPECT_EQ("[]", calls("navigate"));
}

TEST_F(PageTest, TheOutOfDatePageReportsItsLinksAndButtonsAndGoesNowhere) {
  EXPECT_EQ("", openPage("quorscrub", "de"));
  // The focus set by the page is what makes the Enter below act on the uninstall button and report
  // "next".
  EXPECT_EQ("button#uninstallBtn", call("__dom_focused"));
  clearCalls();
  EXPECT_EQ("", call("__dom_key", {"Enter"}));
  EXPECT_EQ("", call("__dom_click", {"#manageListLink a"}));
  EXPECT_EQ("", call("__dom_click", {"#moreInfo a"}));
  // The link took the focus.
  EXPECT_EQ("", call("__dom_key", {"Enter"}));
  EXPECT_EQ("", call("__dom_click", {"laterBtn"}));
  // The link to the list is reported by the id of its element, the link to the web by its address.
  // That address appears twice because Enter repeats the click on the link that has the focus.
  EXPECT_EQ(
      "[[\"next\"],[\"a\",\"manageListLink\"],[\"a\",\"https://www.quorsoft.example/"
      "olderversions\"],"
      "[\"a\",\"https://www.quorsoft.example/olderversions\"],[\"cancel\"]]",
      calls("notify"));
  // The page's link handlers prevent the default action. A navigation would take the control away
  // from the page, so the launcher gets the address as a message instead.
  EXPECT_EQ("[]", calls("navigate"));
  // The access keys of the German texts.
  EXPECT_EQ("S|D", js("document.getElementById('laterBtn').accessKey + '|' +"
                      " document.getElementById('uninstallBtn').accessKey"));
  clearCalls();
  // The lower-case key finds the access key S and clicks the later button, which reports "cancel".
  EXPECT_EQ("", call("__dom_key", {"Alt+s"}));
  EXPECT_EQ("[[\"cancel\"]]", calls("notify"));
}

TEST_F(PageTest, TheProgressPageSwitchesBetweenItsViews) {
  std::map<std::string, std::string> texts =
      wxlStrings(pageFiles().at("quorscrub_progress_en.wxl"));
  EXPECT_EQ("", openPage("quorscrub_progress", "en"));
  // The first window property the page sets switches the close button off, before the title is
  // set. The slice keeps just that call.
  EXPECT_EQ("[[\"closeButton\",0]]",
            js("JSON.stringify(JSON.parse(__test.calls('setWindowProp')).slice(0, 1))"));
  // The page's one button is hidden while the uninstall runs, so there is nothing to take the
  // focus.
  EXPECT_EQ("", call("__dom_focused"));
  // View 1 is the running state. The product name holds angle brackets on purpose: the page has to
  // insert it as text, or "<Update 51>" would be parsed as a tag and vanish from the line.
  launcherEval("showProgressView(1); setStatus('Quor 8 <Update 51>', '1', '3');");
  EXPECT_EQ("Status: Uninstalling Quor 8 <Update 51> (1 of 3)", shownBody());
  // View 2 is the failed end and view 0, below, the completed one. Both replace the status line
  // and bring up the list link and the button, which then takes the focus. The comparison is with
  // the entire body, so a line left over from the previous view fails.
  launcherEval("showProgressView(2);");
  EXPECT_EQ(asShown(texts["failedStatus"]) + "\n" + asShown(texts["viewListLink"]) + "\n[" +
                asShown(texts["nextBtn"]) + "]",
            shownBody());
  EXPECT_EQ("button#nextBtn", call("__dom_focused"));
  launcherEval("showProgressView(0);");
  EXPECT_EQ(asShown(texts["completeStatus"]) + "\n" + asShown(texts["viewListLink"]) + "\n[" +
                asShown(texts["nextBtn"]) + "]",
            shownBody());
  clearCalls();
  EXPECT_EQ("", call("__dom_click", {"#viewListLink a"}));
  EXPECT_EQ("", call("__dom_click", {"nextBtn"}));
  EXPECT_EQ("[[\"a\",\"viewListLink\"],[\"next\"]]", calls("notify"));
}

TEST_F(PageTest, TheResultAndManagedPagesListTheirVersions) {
  std::map<std::string, std::string> texts =
      wxlStrings(pageFiles().at("quorscrub_complete_fr.wxl"));
  EXPECT_EQ("", openPage("quorscrub_complete", "fr"));
  // Neither heading shows after the load. Adding an item to one list brings up that list's heading
  // and leaves the other hidden, which the comparison with the whole body proves. The "&" and
  // "<more>" must come out as text.
  launcherEval("addListItem('remainingList', 'Quor 8 Update 51 (64-bit) & <more>');");
  EXPECT_EQ(asShown(texts["remainingVersionsText"]) + "\nQuor 8 Update 51 (64-bit) & <more>\n[" +
                asShown(texts["closeBtn"]) + "]",
            shownBody());
  // Opens a second page in the same engine. Its scripts run after those of the first page, and its
  // addListItem takes the text alone, without the name of a list.
  EXPECT_EQ("", openPage("quorscrub_drs", "ja"));
  launcherEval("addListItem('Quor 7 Update 80'); addListItem('Quor 8');");
  EXPECT_THAT(shownBody(), HasSubstr("\nQuor 7 Update 80\nQuor 8\n"));
}

}  // namespace
