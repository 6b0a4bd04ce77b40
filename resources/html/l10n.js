// The page's texts in the user's language.
//
// l10n.setLocale(code) reads <page>_<code>.wxl beside the page (a
// WixLocalization document: one String element per text, its Id naming the
// element of the page that takes it) and puts each text into its element;
// the document's lang is the code's language tag ("pt_BR": "pt-BR"), which
// picks the language's own face in the style sheet. "root" stays hidden
// meanwhile and is shown again also when the file cannot be read; the
// failure is then logged as fatal, which throws.
//
// In the launcher the file's text comes whole from host.getTexts, read from
// the launcher's resources, and is parsed at once: nothing waits for a load
// (which would need the window's messages, while host.delay blocks them).
//
// Inside a text:
//   [label]        a link to the URL of the element's entry in the page's
//                  `urls` (a text, or the "_" key of an object of keyed URLs)
//   [#key|label]   a link to the URL under `key` in the element's entry
//   &x             x is the element's access key (the first "&" only)
// Links are <a href="#" shadow_href="URL">: the page reports a click to its
// dialog (layout.js) instead of navigating. Two ids are not elements:
// "title" is the document's and the window's title, "lang" is ignored.
var l10n = (function (global) {
  var log = require("log");
  var com = require("com");
  var filename = require("filename");

  // The program's control loads a resource only asynchronously; the page
  // waits for it in steps of host.delay. A file that never completes must not
  // keep the page (and, through delay, the window) blocked.
  var LOAD_STEP_MS = 10;
  var LOAD_LIMIT_MS = 5000;

  function now() { return new Date().getTime(); }

  // Loads with the system's XML parser (the launcher's control).
  function loadWithParser(doc, url) {
    doc.async = true;
    doc.load(url);
    var deadline = now() + LOAD_LIMIT_MS;
    while (doc.readyState != 4) {
      if (now() >= deadline) {
        log.fatal(url + ": xml loading/parsing error - not loaded after " + LOAD_LIMIT_MS + " ms");
      }
      host.delay(LOAD_STEP_MS);
    }
    if (doc.parseError.errorCode != 0) {
      log.fatal(url + ": xml loading/parsing error - " + doc.parseError.reason);
    }
    return doc;
  }

  // Loads where there is no such parser (an ordinary browser, the tests).
  // Synchronous, so that the texts are in place when setLocale returns, as
  // with the parser above.
  function loadWithRequest(url) {
    var request = new XMLHttpRequest();
    try {
      request.open("GET", url, false);
      request.send(null);
    } catch (e) {
      log.fatal(url + ": xml loading/parsing error - " + e.message);
    }
    if (request.status != 200 && request.status != 0) {
      log.fatal(url + ": xml loading/parsing error - HTTP status " + request.status);
    }
    var doc = new DOMParser().parseFromString(request.responseText, "application/xml");
    var errors = doc.getElementsByTagName("parsererror");
    if (errors.length > 0) {
      log.fatal(url + ": xml loading/parsing error - " + errors[0].textContent);
    }
    return doc;
  }

  // Parses the text the launcher handed over.
  function parse(url, text) {
    if (!text) log.fatal(url + ": xml loading/parsing error - not carried by the program");
    var parser = com.create("Msxml2.DOMDocument");
    if (parser) {
      parser.async = false;
      parser.loadXML(text);
      if (parser.parseError.errorCode != 0) {
        log.fatal(url + ": xml loading/parsing error - " + parser.parseError.reason);
      }
      return parser;
    }
    var doc = new DOMParser().parseFromString(text, "application/xml");
    var errors = doc.getElementsByTagName("parsererror");
    if (errors.length > 0) {
      log.fatal(url + ": xml loading/parsing error - " + errors[0].textContent);
    }
    return doc;
  }

  function load(url, name) {
    if (host.answers("getTexts")) return parse(url, host.getTexts(name));
    var parser = com.create("Msxml2.DOMDocument");
    return parser ? loadWithParser(parser, url) : loadWithRequest(url);
  }

  function hasKey(object, key) {
    return Object.prototype.hasOwnProperty.call(object, key);
  }

  function resolveURLs(text, entry) {
    if (entry === undefined || entry === null) return text;
    var keyed = typeof entry == "string" ? {"_": entry} : entry;
    return text.replace(/\[([^\[\]]+)\]/g, function (run, label) {
      var key = "_";
      var prefix = /^#([^|]+)\|/.exec(label);
      if (prefix) {
        key = prefix[1];
        label = label.substring(prefix[0].length);
      }
      if (!hasKey(keyed, key)) return run;
      return '<a href="#" shadow_href="' + keyed[key] + '">' + label + "</a>";
    });
  }

  // The text without its access key marker, and the key ("" when none).
  function accessKey(text) {
    var at = text.indexOf("&");
    if (at < 0 || at == text.length - 1) return {text: text, key: ""};
    return {text: text.substring(0, at) + text.substring(at + 1), key: text.charAt(at + 1)};
  }

  function textOf(node) {
    return node.text !== undefined ? node.text : node.textContent;
  }

  function apply(doc) {
    var root = doc.getElementsByTagName("WixLocalization")[0];
    if (!root) log.fatal("no WixLocalization element");
    var urls = global.urls || {};
    var nodes = root.childNodes;
    for (var i = 0; i < nodes.length; i++) {
      var node = nodes[i];
      if (node.nodeType != 1) continue;  // white space and comments
      var id = node.getAttribute("Id");
      var text = textOf(node);
      var element = document.getElementById(id);
      if (element) {
        if (hasKey(urls, id)) text = resolveURLs(text, urls[id]);
        var marked = accessKey(text);
        if (marked.key) element.accessKey = marked.key;
        element.innerHTML = marked.text;
      } else if (id == "title") {
        document.title = text;
        host.setWindowProp("title", text);
      } else if (id != "lang") {
        log.warning("element[" + id + "] not found");
      }
    }
  }

  function setLocale(code) {
    var name = filename.basename(document.URL) + "_" + code + ".wxl";
    var url = filename.join(filename.dirname(document.URL), name);
    document.documentElement.lang = String(code).replace(/_/g, "-");
    var root = document.getElementById("root");
    root.style.display = "none";
    try {
      apply(load(url, name));
    } finally {
      root.style.display = "block";
    }
  }

  return {setLocale: setLocale, resolveURLs: resolveURLs, accessKey: accessKey};
})(this);

// The notation's resolver is part of the pages' contract under this name.
var resolveURLs = l10n.resolveURLs;
