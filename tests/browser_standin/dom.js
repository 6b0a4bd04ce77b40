// The document model of the tests' stand-in for the system's web-browser
// control (never shipped). The stand-in runs this file in Wine's own JScript
// engine (jscript.dll, ES5 mode) before the page's scripts, at global scope:
// it gives the page `window` (the engine's global object), `document` and
// the small DOM the launcher's pages use, built from the page's text.
//
// The host (the stand-in's DLL) gives a named item `__standin`:
//   resource(url)    the text of the resource at the absolute `url`, "" when none
//   setTimer(ms)     a timer id; when due, the host calls __dom_fireTimer(id) once
//   clearTimer(id)   cancels it
//   navigate(url)    the default action of a followed link, with its absolute address
//   journal(line)    one line of the stand-in's journal, a JSON object text:
//                      {"kind":"error","message":...,"event":...,"target":...}
//                        a page's handler threw (also returned, see below)
//                      {"kind":"missing","url":...} a style sheet the host does not have
//   alert(text)      what window.alert shows (it never blocks)
//   openWindow(url)  window.open: a new window the host may refuse
//   external         the page's window.external
//
// and calls, through the engine's global object, the functions __dom_*
// defined at the end of this file. Each takes strings or numbers, returns a
// string ("" meaning fine or none; __dom_document alone returns the document
// object) and never throws: an error, also one thrown by a handler of the
// page (the other handlers still run), comes back as "error: <message>".
//
// Known differences from a browser, on purpose:
// - Scripts run after the whole document is parsed: the host asks for them
//   one by one (__dom_nextScript) and runs each at global scope itself, so a
//   script sees the elements that follow it. document.write inserts its
//   markup after the script that calls it; scripts in inserted markup never
//   run.
// - No layout: what shows is decided by `display` alone, from the inline
//   style, the document's style sheets (rules with tag, #id, .class and
//   attribute selectors, descendant and child combinators; other selectors,
//   and at-rules with what they hold, are left out) and the fixed rule that
//   head, script, style, title, template and noscript never show.
// - getElementsByTagName, getElementsByClassName, children and the like give
//   arrays taken when called, not live lists; childNodes is the node's own
//   array (live, but a page must not change it).
// - An attribute handler (onclick="...") is compiled as
//   new Function("event", code): `this` is the element, but the names of the
//   element and the document are not in its scope. Code given as a string to
//   setTimeout runs the same way, so its `var`s are not global.
(function (global) {
  var hasOwn = Object.prototype.hasOwnProperty;

  function has(object, key) {
    return hasOwn.call(object, key);
  }

  function wordSet(words) {
    var members = {};
    var list = words.split(" ");
    for (var i = 0; i < list.length; i++) members[list[i]] = true;
    return members;
  }

  function indexOf(list, item) {
    for (var i = 0; i < list.length; i++) {
      if (list[i] === item) return i;
    }
    return -1;
  }

  // HTML's white space; \s would also take the no-break space.
  var SPACE = /[ \t\n\r\f]+/g;

  function collapse(text) {
    return text.replace(SPACE, " ").replace(/^ /, "").replace(/ $/, "");
  }

  function trimSpace(text) {
    return String(text).replace(/^[ \t\n\r\f]+/, "").replace(/[ \t\n\r\f]+$/, "");
  }

  // Wine's jscript (8.0) finds some pairs of different strings equal (== and
  // ===) when both were made by concatenation, e.g. "checkbox" + "0" and
  // "checkbox" + "1"; a string that has been cut out of another compares
  // right. So every string kept here (attribute values, texts, ids, event
  // types) and every string looked up is first made one with flat().
  function flat(value) {
    return String(value).substring(0);
  }

  function messageOf(error) {
    if (error && typeof error == "object" && error.message !== undefined && error.message !== "") {
      return String(error.message);
    }
    return String(error);
  }

  function domError(name, message) {
    var error = new Error(message);
    error.name = name;
    return error;
  }

  // The host's named item: found by name, it is not a property of the
  // global object.
  function standin() {
    return __standin;
  }

  function journal(entry) {
    standin().journal(JSON.stringify(entry));
  }

  var VOID = wordSet("area base br col embed hr img input keygen link meta param source track wbr");
  // Their text is kept as it is, markup and references included.
  var RAW_TEXT = wordSet("script style xmp iframe noembed noframes");
  // No markup inside, references decoded.
  var ESCAPABLE_RAW_TEXT = wordSet("textarea title");
  var HEAD_CONTENT = wordSet("base link meta noscript script style template title");
  var CLOSES_P = wordSet("address article aside blockquote center details dialog dir div dl " +
                         "fieldset figcaption figure footer form h1 h2 h3 h4 h5 h6 header hgroup " +
                         "hr li dd dt main menu nav ol p pre section summary table ul");
  var HEADINGS = wordSet("h1 h2 h3 h4 h5 h6");
  // An end tag of another name closes none of these (it is ignored when
  // one of them is open above its element), and their own end tags close
  // what is open inside them.
  var BLOCKISH = wordSet(
      "address applet area article aside base basefont bgsound blockquote body br button " +
      "caption center col colgroup dd details dir div dl dt embed fieldset figcaption " +
      "figure footer form frame frameset h1 h2 h3 h4 h5 h6 head header hgroup hr html " +
      "iframe img input li link listing main marquee menu meta nav noembed noframes " +
      "noscript object ol p param plaintext pre script section select source style summary " +
      "table tbody td template textarea tfoot th thead title tr track ul wbr xmp");
  var SCOPE = wordSet("applet caption html table td th marquee object template");
  var NEVER_SHOWN = wordSet("head script style title template noscript meta link base");
  var BLOCK = wordSet("address article aside blockquote body center dd details dialog dir div dl " +
                      "dt fieldset figcaption figure footer form h1 h2 h3 h4 h5 h6 header hgroup " +
                      "hr html legend main menu nav ol p pre section summary ul");
  var LABELABLE = wordSet("button input select textarea");
  var EVENT_TYPES = ("click dblclick mousedown mouseup mouseover mouseout mousemove contextmenu " +
                     "keydown keypress keyup focus blur change input select submit reset load " +
                     "unload beforeunload error resize scroll readystatechange").split(" ");
  // The handlers of these on <body> are the window's.
  var WINDOW_HANDLERS = wordSet("load unload beforeunload resize scroll");

  // ---------------------------------------------------------------------
  // Character references and addresses

  var ENTITIES = {
    amp: "&", lt: "<", gt: ">", quot: "\"", apos: "'", nbsp: "\u00a0", copy: "\u00a9",
    reg: "\u00ae", trade: "\u2122", hellip: "\u2026", mdash: "\u2014", ndash: "\u2013",
    lsquo: "\u2018", rsquo: "\u2019", sbquo: "\u201a", ldquo: "\u201c", rdquo: "\u201d",
    bdquo: "\u201e", laquo: "\u00ab", raquo: "\u00bb", lsaquo: "\u2039", rsaquo: "\u203a",
    bull: "\u2022", middot: "\u00b7", deg: "\u00b0", times: "\u00d7", divide: "\u00f7",
    euro: "\u20ac", shy: "\u00ad", ensp: "\u2002", emsp: "\u2003", thinsp: "\u2009",
    zwnj: "\u200c", zwj: "\u200d", iexcl: "\u00a1", iquest: "\u00bf", sect: "\u00a7",
    para: "\u00b6", cent: "\u00a2", pound: "\u00a3", yen: "\u00a5", plusmn: "\u00b1",
    auml: "\u00e4", ouml: "\u00f6", uuml: "\u00fc", Auml: "\u00c4", Ouml: "\u00d6",
    Uuml: "\u00dc", szlig: "\u00df", eacute: "\u00e9", egrave: "\u00e8", agrave: "\u00e0",
    ccedil: "\u00e7", ntilde: "\u00f1", aring: "\u00e5", Aring: "\u00c5"
  };
  // Taken without their semicolon, as browsers do.
  var LEGACY_ENTITIES = wordSet("amp lt gt quot nbsp copy reg");
  // What &#128; to &#159; mean (the references name Windows-1252's characters).
  var C1_REPLACEMENTS = {
    128: 0x20ac, 130: 0x201a, 131: 0x0192, 132: 0x201e, 133: 0x2026, 134: 0x2020, 135: 0x2021,
    136: 0x02c6, 137: 0x2030, 138: 0x0160, 139: 0x2039, 140: 0x0152, 142: 0x017d, 145: 0x2018,
    146: 0x2019, 147: 0x201c, 148: 0x201d, 149: 0x2022, 150: 0x2013, 151: 0x2014, 152: 0x02dc,
    153: 0x2122, 154: 0x0161, 155: 0x203a, 156: 0x0153, 158: 0x017e, 159: 0x0178
  };

  function codePointText(code) {
    if (has(C1_REPLACEMENTS, code)) code = C1_REPLACEMENTS[code];
    if (code <= 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return "\ufffd";
    if (code <= 0xffff) return String.fromCharCode(code);
    code -= 0x10000;
    return String.fromCharCode(0xd800 + (code >> 10), 0xdc00 + (code & 0x3ff));
  }

  var REFERENCE = /&(#[xX][0-9a-fA-F]+;?|#[0-9]+;?|[a-zA-Z][a-zA-Z0-9]*;?)/g;

  function decodeReferences(text, inAttribute) {
    if (text.indexOf("&") < 0) return text;
    return text.replace(REFERENCE, function (all, reference, offset) {
      var closed = reference.charAt(reference.length - 1) == ";";
      var body = closed ? reference.substring(0, reference.length - 1) : reference;
      if (body.charAt(0) == "#") {
        var hex = body.charAt(1) == "x" || body.charAt(1) == "X";
        var code = hex ? parseInt(body.substring(2), 16) : parseInt(body.substring(1), 10);
        return codePointText(code);
      }
      if (!has(ENTITIES, body)) return all;
      if (!closed) {
        if (!has(LEGACY_ENTITIES, body)) return all;
        if (inAttribute && text.charAt(offset + all.length) == "=") return all;
      }
      return ENTITIES[body];
    });
  }

  function escapeText(text) {
    return text.replace(/&/g, "&amp;").replace(/\u00a0/g, "&nbsp;").replace(/</g, "&lt;")
        .replace(/>/g, "&gt;");
  }

  function escapeAttribute(text) {
    return text.replace(/&/g, "&amp;").replace(/\u00a0/g, "&nbsp;").replace(/"/g, "&quot;");
  }

  function withoutFragment(url) {
    var hash = url.indexOf("#");
    return hash < 0 ? url : url.substring(0, hash);
  }

  function removeDotSegments(path) {
    var input = path.split("/");
    var output = [];
    for (var i = 0; i < input.length; i++) {
      var segment = input[i];
      var last = i == input.length - 1;
      if (segment == ".") {
        if (last) output.push("");
      } else if (segment == "..") {
        if (output.length > 1) output.pop();
        if (last) output.push("");
      } else {
        output.push(segment);
      }
    }
    return output.join("/");
  }

  // `ref` against the absolute address `base` ("res://C:%5Cx%5Csetup.exe/page.html"
  // has the authority "C:%5Cx%5Csetup.exe" and the path "/page.html").
  function resolveURL(ref, base) {
    ref = trimSpace(ref);
    if (/^[a-zA-Z][a-zA-Z0-9+.\-]*:/.test(ref)) return ref;
    base = String(base);
    if (ref == "") return withoutFragment(base);
    if (ref.charAt(0) == "#") return withoutFragment(base) + ref;
    var parts = /^([a-zA-Z][a-zA-Z0-9+.\-]*:)(\/\/[^\/?#]*)?([^?#]*)/.exec(base);
    if (!parts) {
      var dir = base.substring(0, withoutFragment(base).lastIndexOf("/") + 1);
      return dir + ref;
    }
    var scheme = parts[1];
    var authority = parts[2] || "";
    var path = parts[3];
    if (ref.substring(0, 2) == "//") return scheme + ref;
    if (ref.charAt(0) == "?") return scheme + authority + path + ref;
    var end = ref.search(/[?#]/);
    var refPath = end < 0 ? ref : ref.substring(0, end);
    var rest = end < 0 ? "" : ref.substring(end);
    var merged;
    if (refPath.charAt(0) == "/") {
      merged = refPath;
    } else if (authority && path == "") {
      merged = "/" + refPath;
    } else {
      merged = path.substring(0, path.lastIndexOf("/") + 1) + refPath;
    }
    return scheme + authority + removeDotSegments(merged) + rest;
  }

  // ---------------------------------------------------------------------
  // Nodes

  function nodeList(array) {
    array.item = function (index) {
      return index >= 0 && index < this.length ? this[index] : null;
    };
    return array;
  }

  function Node() {}
  var NODE_TYPES = {ELEMENT_NODE: 1, TEXT_NODE: 3, COMMENT_NODE: 8, DOCUMENT_NODE: 9,
                    DOCUMENT_FRAGMENT_NODE: 11};
  for (var typeName in NODE_TYPES) {
    if (has(NODE_TYPES, typeName)) Node[typeName] = Node.prototype[typeName] = NODE_TYPES[typeName];
  }

  function initNode(node, doc, type, name) {
    node.nodeType = type;
    node.nodeName = name;
    node.ownerDocument = doc;
    node.parentNode = null;
    node.childNodes = nodeList([]);
  }

  function Element(doc, name) {
    initNode(this, doc, 1, name.toUpperCase());
    this.tagName = this.nodeName;
    this.localName = name;
    this._attributes = [];
    this._style = null;
    this._checked = null;
    this._value = null;
  }
  Element.prototype = Object.create(Node.prototype);
  Element.prototype.constructor = Element;

  function Text(doc, data) {
    initNode(this, doc, 3, "#text");
    this.data = flat(data);
  }
  Text.prototype = Object.create(Node.prototype);
  Text.prototype.constructor = Text;

  function DocumentFragment(doc) {
    initNode(this, doc, 11, "#document-fragment");
  }
  DocumentFragment.prototype = Object.create(Node.prototype);
  DocumentFragment.prototype.constructor = DocumentFragment;

  function accessor(prototype, name, getter, setter) {
    Object.defineProperty(prototype, name, {
      get: getter,
      set: setter || function () {},
      enumerable: false,
      configurable: true
    });
  }

  function isNode(value) {
    return value instanceof Node || value instanceof Document;
  }

  function parentElementOf(node) {
    var parent = node.parentNode;
    return parent && parent.nodeType == 1 ? parent : null;
  }

  function isInclusiveAncestor(ancestor, node) {
    for (var n = node; n; n = n.parentNode) {
      if (n === ancestor) return true;
    }
    return false;
  }

  function isConnected(node) {
    var n = node;
    while (n.parentNode) n = n.parentNode;
    return n.nodeType == 9;
  }

  function detach(node) {
    var parent = node.parentNode;
    if (!parent) return;
    var list = parent.childNodes;
    list.splice(indexOf(list, node), 1);
    node.parentNode = null;
  }

  function insertNode(parent, node, ref) {
    if (!isNode(node) || node.nodeType == 9) {
      throw domError("HierarchyRequestError", "not a node that can be inserted");
    }
    if (ref === undefined) ref = null;
    if (ref !== null && ref.parentNode !== parent) {
      throw domError("NotFoundError", "the reference node is not a child of this node");
    }
    if (node.nodeType == 11) {
      var children = node.childNodes.slice(0);
      for (var i = 0; i < children.length; i++) insertNode(parent, children[i], ref);
      return node;
    }
    if (isInclusiveAncestor(node, parent)) {
      throw domError("HierarchyRequestError", "a node cannot go inside itself");
    }
    if (node === ref) ref = nextSiblingOf(node);
    detach(node);
    var list = parent.childNodes;
    list.splice(ref ? indexOf(list, ref) : list.length, 0, node);
    node.parentNode = parent;
    return node;
  }

  function nextSiblingOf(node) {
    var parent = node.parentNode;
    if (!parent) return null;
    var list = parent.childNodes;
    var at = indexOf(list, node);
    return at + 1 < list.length ? list[at + 1] : null;
  }

  function previousSiblingOf(node) {
    var parent = node.parentNode;
    if (!parent) return null;
    var list = parent.childNodes;
    var at = indexOf(list, node);
    return at > 0 ? list[at - 1] : null;
  }

  // Calls fn(element) for each element below `root` in document order; fn
  // returning true ends the walk, and walk returns that element.
  function walkElements(root, fn) {
    var list = root.childNodes;
    for (var i = 0; i < list.length; i++) {
      var node = list[i];
      if (node.nodeType != 1) continue;
      if (fn(node)) return node;
      var found = walkElements(node, fn);
      if (found) return found;
    }
    return null;
  }

  function descendants(root, test) {
    var found = [];
    walkElements(root, function (element) {
      if (test(element)) found.push(element);
      return false;
    });
    return nodeList(found);
  }

  function textOf(node) {
    if (node.nodeType == 3) return node.data;
    var parts = [];
    var list = node.childNodes;
    for (var i = 0; i < list.length; i++) {
      if (list[i].nodeType == 3 || list[i].nodeType == 1) parts.push(textOf(list[i]));
    }
    return parts.join("");
  }

  function replaceChildren(node, newChildren) {
    var list = node.childNodes;
    while (list.length) detach(list[0]);
    for (var i = 0; i < newChildren.length; i++) insertNode(node, newChildren[i], null);
  }

  function classesOf(element) {
    var text = trimSpace(element.getAttribute("class") || "");
    return text ? text.split(SPACE) : [];
  }

  var nodeMethods = {
    appendChild: function (node) {
      return insertNode(this, node, null);
    },
    insertBefore: function (node, ref) {
      return insertNode(this, node, ref);
    },
    removeChild: function (node) {
      if (!node || node.parentNode !== this) {
        throw domError("NotFoundError", "the node is not a child of this node");
      }
      detach(node);
      return node;
    },
    replaceChild: function (node, old) {
      if (!old || old.parentNode !== this) {
        throw domError("NotFoundError", "the node is not a child of this node");
      }
      if (node !== old) {
        insertNode(this, node, old);
        detach(old);
      }
      return old;
    },
    hasChildNodes: function () {
      return this.childNodes.length > 0;
    },
    contains: function (node) {
      return !!node && isInclusiveAncestor(this, node);
    },
    getElementsByTagName: function (name) {
      var wanted = String(name).toLowerCase();
      return descendants(this, function (element) {
        return wanted == "*" || element.localName == wanted;
      });
    },
    getElementsByClassName: function (names) {
      var wanted = flat(trimSpace(names)).split(SPACE);
      return descendants(this, function (element) {
        var classes = classesOf(element);
        for (var i = 0; i < wanted.length; i++) {
          if (wanted[i] && indexOf(classes, wanted[i]) < 0) return false;
        }
        return wanted[0] !== "";
      });
    },
    querySelectorAll: function (text) {
      var selectors = parseSelectorList(text);
      return descendants(this, function (element) {
        return matchesAny(element, selectors);
      });
    },
    querySelector: function (text) {
      var selectors = parseSelectorList(text);
      return walkElements(this, function (element) {
        return matchesAny(element, selectors);
      });
    },
    cloneNode: function (deep) {
      return cloneNode(this, this.ownerDocument || this, !!deep);
    }
  };
  for (var methodName in nodeMethods) {
    if (has(nodeMethods, methodName)) Node.prototype[methodName] = nodeMethods[methodName];
  }

  accessor(Node.prototype, "firstChild", function () {
    return this.childNodes.length ? this.childNodes[0] : null;
  });
  accessor(Node.prototype, "lastChild", function () {
    return this.childNodes.length ? this.childNodes[this.childNodes.length - 1] : null;
  });
  accessor(Node.prototype, "nextSibling", function () {
    return nextSiblingOf(this);
  });
  accessor(Node.prototype, "previousSibling", function () {
    return previousSiblingOf(this);
  });
  accessor(Node.prototype, "parentElement", function () {
    return parentElementOf(this);
  });
  accessor(Node.prototype, "children", function () {
    var found = [];
    for (var i = 0; i < this.childNodes.length; i++) {
      if (this.childNodes[i].nodeType == 1) found.push(this.childNodes[i]);
    }
    return nodeList(found);
  });
  accessor(Node.prototype, "textContent", function () {
    return this.nodeType == 9 ? null : textOf(this);
  }, function (value) {
    var text = value === null || value === undefined ? "" : flat(value);
    if (this.nodeType == 3) {
      this.data = text;
      return;
    }
    replaceChildren(this, text ? [new Text(this.ownerDocument, text)] : []);
  });
  accessor(Node.prototype, "nodeValue", function () {
    return this.nodeType == 3 ? this.data : null;
  }, function (value) {
    if (this.nodeType == 3) this.data = flat(value);
  });
  accessor(Text.prototype, "length", function () {
    return this.data.length;
  });
  accessor(Text.prototype, "wholeText", function () {
    return this.data;
  });

  function cloneNode(node, doc, deep) {
    var copy;
    if (node.nodeType == 3) return new Text(doc, node.data);
    if (node.nodeType == 11) {
      copy = new DocumentFragment(doc);
    } else if (node.nodeType == 1) {
      copy = new Element(doc, node.localName);
      for (var i = 0; i < node._attributes.length; i++) {
        setAttributeValue(copy, node._attributes[i].name, node._attributes[i].value);
      }
      if (node._style && node._style.cssText) setAttributeValue(copy, "style", node._style.cssText);
      copy._checked = node._checked;
      copy._value = node._value;
    } else {
      throw domError("NotSupportedError", "only elements, texts and fragments are cloned");
    }
    if (deep) {
      for (var k = 0; k < node.childNodes.length; k++) {
        insertNode(copy, cloneNode(node.childNodes[k], doc, true), null);
      }
    }
    return copy;
  }

  // ---------------------------------------------------------------------
  // Attributes and the properties that reflect them

  function findAttribute(element, name) {
    var list = element._attributes;
    for (var i = 0; i < list.length; i++) {
      if (list[i].name == name) return i;
    }
    return -1;
  }

  // The value of attribute `name` (lower case), null when absent; "style"
  // is the inline style as it stands once a script has used element.style.
  function attributeValue(element, name) {
    var at = findAttribute(element, name);
    if (name == "style" && element._style) {
      var text = element._style.cssText;
      return text === "" && at < 0 ? null : text;
    }
    return at < 0 ? null : element._attributes[at].value;
  }

  function setAttributeValue(element, name, value) {
    name = flat(name);
    value = flat(value);
    var at = findAttribute(element, name);
    if (at < 0) {
      element._attributes.push({name: name, value: value});
    } else {
      element._attributes[at].value = value;
    }
    attributeChanged(element, name, value);
  }

  function removeAttributeValue(element, name) {
    var at = findAttribute(element, name);
    if (at >= 0) element._attributes.splice(at, 1);
    attributeChanged(element, name, null);
  }

  // Set while the document's own markup is parsed: <body>'s window handlers
  // are then registered later (registerBodyHandlers).
  var parsingDocument = false;

  function attributeChanged(element, name, value) {
    if (name == "style") {
      if (element._style) element._style.cssText = value === null ? "" : value;
      return;
    }
    if (name.substring(0, 2) == "on" && indexOf(EVENT_TYPES, name.substring(2)) >= 0) {
      var type = name.substring(2);
      var target = element;
      if (element.localName == "body" && has(WINDOW_HANDLERS, type)) {
        if (parsingDocument) return;
        target = global;
      }
      setHandlerCode(target, type, value);
    }
  }

  var elementMethods = {
    getAttribute: function (name) {
      return attributeValue(this, String(name).toLowerCase());
    },
    setAttribute: function (name, value) {
      setAttributeValue(this, String(name).toLowerCase(), String(value));
    },
    removeAttribute: function (name) {
      removeAttributeValue(this, String(name).toLowerCase());
    },
    hasAttribute: function (name) {
      return attributeValue(this, String(name).toLowerCase()) !== null;
    },
    focus: function () {
      if (isFocusable(this)) setFocus(this.ownerDocument, this);
    },
    blur: function () {
      var doc = this.ownerDocument;
      if (doc._focus === this) setFocus(doc, null);
    },
    click: function () {
      if (!isDisabled(this)) clickElement(this, false);
    },
    scrollIntoView: function () {},
    matches: function (text) {
      return matchesAny(this, parseSelectorList(text));
    }
  };
  for (methodName in elementMethods) {
    if (has(elementMethods, methodName)) Element.prototype[methodName] = elementMethods[methodName];
  }

  function reflect(name, attribute) {
    accessor(Element.prototype, name, function () {
      var value = attributeValue(this, attribute);
      return value === null ? "" : value;
    }, function (value) {
      setAttributeValue(this, attribute, String(value));
    });
  }

  function reflectFlag(name, attribute) {
    accessor(Element.prototype, name, function () {
      return attributeValue(this, attribute) !== null;
    }, function (value) {
      if (value) {
        setAttributeValue(this, attribute, "");
      } else {
        removeAttributeValue(this, attribute);
      }
    });
  }

  reflect("id", "id");
  reflect("className", "class");
  reflect("title", "title");
  reflect("lang", "lang");
  reflect("dir", "dir");
  reflect("name", "name");
  reflect("htmlFor", "for");
  reflect("accessKey", "accesskey");
  reflect("alt", "alt");
  reflect("rel", "rel");
  reflect("target", "target");
  reflect("placeholder", "placeholder");
  reflectFlag("disabled", "disabled");
  reflectFlag("hidden", "hidden");
  reflectFlag("defaultChecked", "checked");
  reflectFlag("readOnly", "readonly");

  function reflectURL(name) {
    accessor(Element.prototype, name, function () {
      var value = attributeValue(this, name);
      return value === null ? "" : resolveURL(value, this.ownerDocument.URL);
    }, function (value) {
      setAttributeValue(this, name, String(value));
    });
  }
  reflectURL("href");
  reflectURL("src");

  function inputType(element) {
    var type = (attributeValue(element, "type") || "").toLowerCase();
    if (element.localName == "button") return type == "button" || type == "reset" ? type : "submit";
    return type || "text";
  }

  function isCheckBox(element) {
    return element.localName == "input" && inputType(element) == "checkbox";
  }

  function isRadio(element) {
    return element.localName == "input" && inputType(element) == "radio";
  }

  accessor(Element.prototype, "type", function () {
    if (this.localName == "input" || this.localName == "button") return inputType(this);
    return attributeValue(this, "type") || "";
  }, function (value) {
    setAttributeValue(this, "type", String(value));
  });

  // Until a script sets it, `checked` follows the attribute.
  accessor(Element.prototype, "checked", function () {
    return this._checked === null ? attributeValue(this, "checked") !== null : this._checked;
  }, function (value) {
    this._checked = !!value;
    if (this._checked && isRadio(this)) uncheckGroup(this);
  });

  // The radio buttons of the radio's name in its tree, itself alone when it
  // has no name.
  function radioGroup(radio) {
    var name = attributeValue(radio, "name");
    if (!name) return [radio];
    var root = radio;
    while (root.parentNode) root = root.parentNode;
    return descendants(root, function (element) {
      return isRadio(element) && attributeValue(element, "name") === name;
    });
  }

  function uncheckGroup(radio) {
    var group = radioGroup(radio);
    for (var i = 0; i < group.length; i++) {
      if (group[i] !== radio) group[i]._checked = false;
    }
  }

  accessor(Element.prototype, "value", function () {
    if (this._value !== null) return this._value;
    if (this.localName == "textarea") return textOf(this);
    if (this.localName == "option" && attributeValue(this, "value") === null) {
      return collapse(textOf(this));
    }
    if (this.localName == "select") {
      var option = selectedOption(this);
      return option ? option.value : "";
    }
    var value = attributeValue(this, "value");
    if (value === null && (isCheckBox(this) || isRadio(this))) return "on";
    return value === null ? "" : value;
  }, function (value) {
    var text = value === null || value === undefined ? "" : flat(value);
    if (this.localName == "input" || this.localName == "textarea") {
      this._value = text;
    } else {
      setAttributeValue(this, "value", text);
    }
  });

  function selectedOption(select) {
    var options = select.getElementsByTagName("option");
    for (var i = 0; i < options.length; i++) {
      if (attributeValue(options[i], "selected") !== null) return options[i];
    }
    return options.length ? options[0] : null;
  }

  function defaultTabIndex(element) {
    var tag = element.localName;
    if (has(LABELABLE, tag)) return 0;
    if ((tag == "a" || tag == "area") && attributeValue(element, "href") !== null) return 0;
    return -1;
  }

  function hasTabIndex(element) {
    var text = attributeValue(element, "tabindex");
    return text !== null && /^[ \t\n\r\f]*[+\-]?[0-9]+/.test(text);
  }

  function tabIndexOf(element) {
    if (hasTabIndex(element)) return parseInt(trimSpace(attributeValue(element, "tabindex")), 10);
    return defaultTabIndex(element);
  }

  accessor(Element.prototype, "tabIndex", function () {
    return tabIndexOf(this);
  }, function (value) {
    setAttributeValue(this, "tabindex", String(parseInt(value, 10) || 0));
  });

  accessor(Element.prototype, "attributes", function () {
    var list = [];
    for (var i = 0; i < this._attributes.length; i++) {
      var name = this._attributes[i].name;
      var value = attributeValue(this, name);
      list.push({name: name, value: value, nodeName: name, nodeValue: value});
    }
    return nodeList(list);
  });

  accessor(Element.prototype, "innerHTML", function () {
    return serializeChildren(this);
  }, function (value) {
    var markup = value === null || value === undefined ? "" : String(value);
    if (has(RAW_TEXT, this.localName) || has(ESCAPABLE_RAW_TEXT, this.localName)) {
      this.textContent = markup;
      return;
    }
    replaceChildren(this, parseFragment(this.ownerDocument, markup).childNodes.slice(0));
  });

  accessor(Element.prototype, "outerHTML", function () {
    var out = [];
    serializeNode(this, out);
    return out.join("");
  }, function (value) {
    var parent = this.parentNode;
    if (!parent) throw domError("NoModificationAllowedError", "the element has no parent");
    var fragment = parseFragment(this.ownerDocument, String(value));
    insertNode(parent, fragment, this);
    detach(this);
  });

  // What the element shows as text (its lines joined with "\n"); an element
  // that does not show gives its textContent, as browsers do.
  accessor(Element.prototype, "innerText", function () {
    if (!isShown(this)) return textOf(this);
    return renderLines(this, false).join("\n");
  }, function (value) {
    this.textContent = value;
  });

  accessor(Element.prototype, "style", function () {
    if (!this._style) {
      var text = attributeValue(this, "style");
      this._style = new Style();
      if (text) this._style.cssText = text;
    }
    return this._style;
  });

  accessor(Element.prototype, "classList", function () {
    return new ClassList(this);
  });

  function ClassList(element) {
    this._element = element;
    this.length = classesOf(element).length;
  }
  ClassList.prototype.contains = function (name) {
    return indexOf(classesOf(this._element), flat(name)) >= 0;
  };
  ClassList.prototype.item = function (index) {
    var classes = classesOf(this._element);
    return index >= 0 && index < classes.length ? classes[index] : null;
  };
  ClassList.prototype.add = function () {
    var classes = classesOf(this._element);
    for (var i = 0; i < arguments.length; i++) {
      if (indexOf(classes, flat(arguments[i])) < 0) classes.push(flat(arguments[i]));
    }
    this._element.className = classes.join(" ");
    this.length = classes.length;
  };
  ClassList.prototype.remove = function () {
    var classes = classesOf(this._element);
    var kept = [];
    for (var i = 0; i < classes.length; i++) {
      var removed = false;
      for (var k = 0; k < arguments.length; k++) {
        removed = removed || classes[i] == flat(arguments[k]);
      }
      if (!removed) kept.push(classes[i]);
    }
    this._element.className = kept.join(" ");
    this.length = kept.length;
  };
  ClassList.prototype.toggle = function (name, force) {
    var on = force === undefined ? !this.contains(name) : !!force;
    if (on) {
      this.add(name);
    } else {
      this.remove(name);
    }
    return on;
  };

  // ---------------------------------------------------------------------
  // Inline style

  var STYLE_PROPERTIES = (
      "display visibility color background backgroundColor backgroundImage border " +
      "borderColor width height minWidth minHeight maxWidth maxHeight margin marginTop " +
      "marginRight marginBottom marginLeft padding paddingTop paddingRight paddingBottom " +
      "paddingLeft position top right bottom left zIndex overflow font fontFamily fontSize " +
      "fontWeight fontStyle lineHeight textAlign textDecoration verticalAlign whiteSpace " +
      "cursor opacity cssFloat").split(" ");

  // Properties a script sets are own properties; the unset ones read "" from
  // the prototype.
  function Style() {}
  for (var p = 0; p < STYLE_PROPERTIES.length; p++) Style.prototype[STYLE_PROPERTIES[p]] = "";

  function cssName(property) {
    if (property == "cssFloat") return "float";
    return property.replace(/[A-Z]/g, function (letter) {
      return "-" + letter.toLowerCase();
    });
  }

  function propertyName(name) {
    name = trimSpace(name).toLowerCase();
    if (name == "float") return "cssFloat";
    return name.replace(/-([a-z])/g, function (all, letter) {
      return letter.toUpperCase();
    });
  }

  function parseDeclarations(text) {
    var declarations = [];
    var list = String(text).split(";");
    for (var i = 0; i < list.length; i++) {
      var colon = list[i].indexOf(":");
      if (colon < 0) continue;
      var name = trimSpace(list[i].substring(0, colon)).toLowerCase();
      var value = trimSpace(list[i].substring(colon + 1));
      var important = /!\s*important$/i.test(value);
      if (important) value = trimSpace(value.replace(/!\s*important$/i, ""));
      if (name && value) declarations.push({name: name, value: value, important: important});
    }
    return declarations;
  }

  accessor(Style.prototype, "cssText", function () {
    var parts = [];
    for (var key in this) {
      if (has(this, key) && typeof this[key] == "string" && this[key] !== "") {
        parts.push(cssName(key) + ": " + this[key] + ";");
      }
    }
    return parts.join(" ");
  }, function (text) {
    var own = [];
    for (var key in this) {
      if (has(this, key)) own.push(key);
    }
    for (var k = 0; k < own.length; k++) delete this[own[k]];
    var declarations = parseDeclarations(text);
    for (var i = 0; i < declarations.length; i++) {
      this[propertyName(declarations[i].name)] = declarations[i].value;
    }
  });
  Style.prototype.getPropertyValue = function (name) {
    var value = this[propertyName(name)];
    return typeof value == "string" ? value : "";
  };
  Style.prototype.setProperty = function (name, value) {
    this[propertyName(name)] = value === null || value === undefined ? "" : String(value);
  };
  Style.prototype.removeProperty = function (name) {
    var old = this.getPropertyValue(name);
    delete this[propertyName(name)];
    return old;
  };

  // ---------------------------------------------------------------------
  // Parser

  var START_TAG_NAME = /[a-zA-Z][^\t\n\f\r \/>]*/g;
  var END_TAG = /<\/([a-zA-Z][^\t\n\f\r \/>]*)[^>]*>?/g;
  var ATTRIBUTE_NAME = /[^\t\n\f\r \/>][^\t\n\f\r \/>=]*/g;
  var UNQUOTED_VALUE = /[^\t\n\f\r >]*/g;
  var SPACES = /[\t\n\f\r \/]*/g;

  function matchAt(pattern, text, at) {
    pattern.lastIndex = at;
    var match = pattern.exec(text);
    return match && match.index == at ? match : null;
  }

  function skipSpaces(text, at) {
    var match = matchAt(SPACES, text, at);
    return match ? at + match[0].length : at;
  }

  // Reads the tags and texts of `html` and hands them to `builder`: its
  // text(text), start(name, attributes) (which returns the element made) and
  // end(name). Comments, the doctype and other declarations are skipped.
  function tokenize(html, builder) {
    var i = 0;
    var n = html.length;
    while (i < n) {
      var lt = html.indexOf("<", i);
      if (lt < 0) lt = n;
      if (lt > i) builder.text(decodeReferences(html.substring(i, lt), false));
      if (lt >= n) break;
      i = lt;
      var next = html.charAt(i + 1);
      var close;
      if (html.substring(i, i + 4) == "<!--") {
        close = html.indexOf("-->", i + 4);
        i = close < 0 ? n : close + 3;
      } else if (next == "!" || next == "?") {
        close = html.indexOf(">", i + 2);
        i = close < 0 ? n : close + 1;
      } else if (next == "/") {
        var end = matchAt(END_TAG, html, i);
        if (end) {
          builder.end(end[1].toLowerCase());
          i += end[0].length;
        } else if (html.charAt(i + 2) == ">") {
          i += 3;
        } else {
          close = html.indexOf(">", i + 2);
          i = close < 0 ? n : close + 1;
        }
      } else if (/[a-zA-Z]/.test(next)) {
        i = readStartTag(html, i, builder);
      } else {
        builder.text("<");
        i++;
      }
    }
  }

  function readStartTag(html, at, builder) {
    var n = html.length;
    var nameMatch = matchAt(START_TAG_NAME, html, at + 1);
    var name = nameMatch[0].toLowerCase();
    var j = at + 1 + nameMatch[0].length;
    var attributes = [];
    var seen = {};
    for (;;) {
      j = skipSpaces(html, j);
      if (j >= n) break;
      if (html.charAt(j) == ">") {
        j++;
        break;
      }
      var attributeName = matchAt(ATTRIBUTE_NAME, html, j)[0];
      j += attributeName.length;
      attributeName = attributeName.toLowerCase();
      var value = "";
      var k = skipSpaces(html, j);
      if (html.charAt(k) == "=") {
        k = skipSpaces(html, k + 1);
        var quote = html.charAt(k);
        if (quote == "\"" || quote == "'") {
          var close = html.indexOf(quote, k + 1);
          if (close < 0) close = n;
          value = html.substring(k + 1, close);
          j = close + 1;
        } else {
          value = matchAt(UNQUOTED_VALUE, html, k)[0];
          j = k + value.length;
        }
        value = decodeReferences(value, true);
      }
      // The first of two attributes of one name counts.
      if (!has(seen, attributeName)) {
        seen[attributeName] = true;
        attributes.push({name: attributeName, value: value});
      }
    }
    var element = builder.start(name, attributes);
    if (element && (has(RAW_TEXT, name) || has(ESCAPABLE_RAW_TEXT, name))) {
      var endTag = new RegExp("</" + name + "(?=[\\t\\n\\f\\r />]|$)", "gi");
      endTag.lastIndex = j;
      var found = endTag.exec(html);
      var textEnd = found ? found.index : n;
      var text = html.substring(j, textEnd);
      if (has(ESCAPABLE_RAW_TEXT, name)) text = decodeReferences(text, false);
      if (text) insertNode(element, new Text(element.ownerDocument, text), null);
      builder.end(name);
      if (!found) return n;
      var gt = html.indexOf(">", textEnd);
      return gt < 0 ? n : gt + 1;
    }
    return j;
  }

  // Builds the tree of a document (`whole`: html, head and body are made when
  // the markup leaves them out) or of a fragment under `container`.
  function TreeBuilder(doc, container, whole) {
    this.doc = doc;
    this.stack = [container];
    this.whole = whole;
    this.html = null;
    this.head = null;
    this.body = null;
    this.inHead = false;
  }

  TreeBuilder.prototype.current = function () {
    return this.stack[this.stack.length - 1];
  };

  TreeBuilder.prototype.make = function (name, attributes) {
    var element = new Element(this.doc, name);
    for (var i = 0; i < attributes.length; i++) {
      setAttributeValue(element, attributes[i].name, attributes[i].value);
    }
    return element;
  };

  TreeBuilder.prototype.mergeAttributes = function (element, attributes) {
    for (var i = 0; i < attributes.length; i++) {
      if (findAttribute(element, attributes[i].name) < 0) {
        setAttributeValue(element, attributes[i].name, attributes[i].value);
      }
    }
  };

  TreeBuilder.prototype.ensureHtml = function () {
    if (this.html) return;
    this.html = new Element(this.doc, "html");
    insertNode(this.doc, this.html, null);
    this.stack = [this.doc, this.html];
  };

  TreeBuilder.prototype.ensureHead = function () {
    this.ensureHtml();
    if (this.head) return;
    this.head = new Element(this.doc, "head");
    insertNode(this.html, this.head, null);
    this.stack = [this.doc, this.html, this.head];
    this.inHead = true;
  };

  TreeBuilder.prototype.startBody = function (attributes) {
    this.ensureHead();
    this.inHead = false;
    this.body = this.make("body", attributes);
    insertNode(this.html, this.body, null);
    this.stack = [this.doc, this.html, this.body];
  };

  // The lowest index of the stack an end tag may pop to.
  TreeBuilder.prototype.floor = function () {
    return this.whole ? 3 : 1;
  };

  TreeBuilder.prototype.popTo = function (at) {
    this.stack.length = at;
  };

  // The index of the open element `name` in scope (searching down to a scope
  // boundary, and to one of `stops` as well), -1 when none.
  TreeBuilder.prototype.inScope = function (name, stops) {
    for (var i = this.stack.length - 1; i >= this.floor(); i--) {
      var open = this.stack[i].localName;
      if (open == name) return i;
      if (has(SCOPE, open) || (stops && has(stops, open))) return -1;
    }
    return -1;
  };

  TreeBuilder.prototype.close = function (name, stops) {
    var at = this.inScope(name, stops);
    if (at >= 0) this.popTo(at);
  };

  var BUTTON_SCOPE = wordSet("button");
  var LIST_SCOPE = wordSet("ol ul");
  var DEFINITION_SCOPE = wordSet("dl");
  var ROW_SCOPE = wordSet("tr table");

  TreeBuilder.prototype.text = function (text) {
    if (this.whole && !this.body) {
      if (/^[ \t\n\r\f]*$/.test(text)) {
        if (this.inHead) this.appendText(text);
        return;
      }
      this.startBody([]);
    }
    this.appendText(text);
  };

  TreeBuilder.prototype.appendText = function (text) {
    var parent = this.current();
    var last = parent.childNodes[parent.childNodes.length - 1];
    if (last && last.nodeType == 3) {
      last.data = flat(last.data + text);
    } else {
      insertNode(parent, new Text(this.doc, text), null);
    }
  };

  TreeBuilder.prototype.start = function (name, attributes) {
    if (this.whole) {
      if (name == "html") {
        this.ensureHtml();
        this.mergeAttributes(this.html, attributes);
        return null;
      }
      if (!this.body) {
        if (name == "head") {
          this.ensureHead();
          return null;
        }
        if (name == "body") {
          this.startBody(attributes);
          return null;
        }
        if (has(HEAD_CONTENT, name)) {
          this.ensureHead();
          if (!this.inHead) {
            this.stack.push(this.head);
            this.inHead = true;
          }
        } else {
          this.startBody([]);
        }
      } else if (name == "body") {
        this.mergeAttributes(this.body, attributes);
        return null;
      } else if (name == "head") {
        return null;
      }
    } else if (name == "html" || name == "head" || name == "body") {
      return null;
    }
    if (has(CLOSES_P, name)) this.close("p", BUTTON_SCOPE);
    if (name == "li") this.close("li", LIST_SCOPE);
    if (name == "dd" || name == "dt") {
      this.close("dd", DEFINITION_SCOPE);
      this.close("dt", DEFINITION_SCOPE);
    }
    if (has(HEADINGS, name) && has(HEADINGS, this.current().localName)) this.stack.pop();
    if (name == "option" || name == "optgroup") {
      if (this.current().localName == "option") this.stack.pop();
      if (name == "optgroup" && this.current().localName == "optgroup") this.stack.pop();
    }
    if (name == "tr") this.close("tr", ROW_SCOPE);
    if (name == "td" || name == "th" || name == "tr") {
      this.close("td", ROW_SCOPE);
      this.close("th", ROW_SCOPE);
    }
    if (name == "a" || name == "button") this.close(name, null);
    var element = this.make(name, attributes);
    insertNode(this.current(), element, null);
    if (name == "script" && this.whole) this.doc._scripts.push(element);
    if (!has(VOID, name) && !has(RAW_TEXT, name) && !has(ESCAPABLE_RAW_TEXT, name)) {
      this.stack.push(element);
    }
    return element;
  };

  TreeBuilder.prototype.end = function (name) {
    if (this.whole) {
      if (name == "head") {
        if (this.inHead) {
          this.stack = [this.doc, this.html];
          this.inHead = false;
        }
        return;
      }
      // What follows </body> or </html> still goes into the body.
      if (name == "body" || name == "html") return;
    }
    if (name == "br") {
      this.start("br", []);
      return;
    }
    if (has(RAW_TEXT, name) || has(ESCAPABLE_RAW_TEXT, name)) return;
    if (has(BLOCKISH, name)) {
      this.close(name, name == "li" ? LIST_SCOPE : (name == "p" ? BUTTON_SCOPE : null));
      return;
    }
    // Any other end tag closes the nearest open element of its name, unless
    // a block is open above it (then it is a stray end tag).
    for (var i = this.stack.length - 1; i >= this.floor(); i--) {
      var open = this.stack[i].localName;
      if (open == name) {
        this.popTo(i);
        return;
      }
      if (has(BLOCKISH, open)) return;
    }
  };

  function parseDocument(doc, html) {
    var builder = new TreeBuilder(doc, doc, true);
    parsingDocument = true;
    try {
      tokenize(html, builder);
      builder.ensureHead();
      if (!builder.body) builder.startBody([]);
    } finally {
      parsingDocument = false;
    }
  }

  function parseFragment(doc, html) {
    var fragment = new DocumentFragment(doc);
    tokenize(html, new TreeBuilder(doc, fragment, false));
    return fragment;
  }

  // ---------------------------------------------------------------------
  // Serializer

  var SERIALIZED_RAW = wordSet("script style xmp iframe noembed noframes plaintext");

  function serializeChildren(node) {
    var out = [];
    for (var i = 0; i < node.childNodes.length; i++) serializeNode(node.childNodes[i], out);
    return out.join("");
  }

  function serializeNode(node, out) {
    if (node.nodeType == 3) {
      var parent = node.parentNode;
      var raw = parent && parent.nodeType == 1 && has(SERIALIZED_RAW, parent.localName);
      out.push(raw ? node.data : escapeText(node.data));
      return;
    }
    if (node.nodeType != 1) return;
    out.push("<" + node.localName);
    var styled = false;
    for (var i = 0; i < node._attributes.length; i++) {
      var name = node._attributes[i].name;
      var value = attributeValue(node, name);
      styled = styled || name == "style";
      if (value !== null) out.push(" " + name + "=\"" + escapeAttribute(value) + "\"");
    }
    if (!styled && node._style && node._style.cssText) {
      out.push(" style=\"" + escapeAttribute(node._style.cssText) + "\"");
    }
    out.push(">");
    if (has(VOID, node.localName)) return;
    for (var k = 0; k < node.childNodes.length; k++) serializeNode(node.childNodes[k], out);
    out.push("</" + node.localName + ">");
  }

  // ---------------------------------------------------------------------
  // Style sheets: what `display` the rules give

  function readIdentifier(text, at) {
    var name = "";
    var i = at;
    while (i < text.length) {
      var c = text.charAt(i);
      if (c == "\\") {
        var hex = /^[0-9a-fA-F]{1,6}[ \t\n\r\f]?/.exec(text.substring(i + 1, i + 8));
        if (hex) {
          name += codePointText(parseInt(trimSpace(hex[0]), 16));
          i += 1 + hex[0].length;
        } else {
          name += text.charAt(i + 1);
          i += 2;
        }
      } else if (/[a-zA-Z0-9_\-]/.test(c) || c.charCodeAt(0) >= 0x80) {
        name += c;
        i++;
      } else {
        break;
      }
    }
    return {name: flat(name), end: i};
  }

  // [name] and [name=value] (the value quoted or not).
  var ATTRIBUTE_SELECTOR = /^\s*([a-zA-Z_][\w\-]*)\s*(?:=\s*("[^"]*"|'[^']*'|[^\s"']+)\s*)?$/;

  // One selector ("div.a > #b span"), or null when it uses what this model
  // does not know (pseudo-classes, sibling combinators). Its weight orders
  // the rules of the cascade: ids, then classes and attributes, then tags.
  function parseSelector(text) {
    var s = trimSpace(text);
    var steps = [];
    var combinators = [];
    var weight = 0;
    var compound = null;
    var i = 0;
    var word;
    while (i < s.length) {
      var c = s.charAt(i);
      if (/[ \t\n\r\f>]/.test(c)) {
        var combinator = " ";
        while (i < s.length && /[ \t\n\r\f>]/.test(s.charAt(i))) {
          if (s.charAt(i) == ">") {
            if (combinator == ">") return null;
            combinator = ">";
          }
          i++;
        }
        if (!compound || i >= s.length) return null;
        steps.push(compound);
        combinators.push(combinator);
        compound = null;
        continue;
      }
      if (!compound) compound = {tag: null, ids: [], classes: [], attributes: []};
      if (c == "*" && compound.tag === null) {
        compound.tag = "*";
        i++;
      } else if (c == "#" || c == ".") {
        word = readIdentifier(s, i + 1);
        if (!word.name) return null;
        if (c == "#") {
          compound.ids.push(word.name);
          weight += 10000;
        } else {
          compound.classes.push(word.name);
          weight += 100;
        }
        i = word.end;
      } else if (c == "[") {
        var close = s.indexOf("]", i);
        if (close < 0) return null;
        var test = ATTRIBUTE_SELECTOR.exec(s.substring(i + 1, close));
        if (!test) return null;
        var value = test[2] === undefined || test[2] === "" ? null : test[2];
        if (value !== null && /^["']/.test(value)) value = value.substring(1, value.length - 1);
        compound.attributes.push({name: test[1].toLowerCase(), value: value});
        weight += 100;
        i = close + 1;
      } else if (/[a-zA-Z]/.test(c) && compound.tag === null && !compound.ids.length &&
                 !compound.classes.length && !compound.attributes.length) {
        word = readIdentifier(s, i);
        compound.tag = word.name.toLowerCase();
        weight += 1;
        i = word.end;
      } else {
        return null;
      }
    }
    if (!compound) return null;
    steps.push(compound);
    return {steps: steps, combinators: combinators, weight: weight};
  }

  function parseSelectorList(text) {
    var parts = String(text).split(",");
    var selectors = [];
    for (var i = 0; i < parts.length; i++) {
      var selector = parseSelector(parts[i]);
      if (!selector) {
        throw domError("SyntaxError", "a selector this document does not know: " + text);
      }
      selectors.push(selector);
    }
    return selectors;
  }

  function matchesCompound(element, compound) {
    if (compound.tag !== null && compound.tag != "*" && compound.tag != element.localName) {
      return false;
    }
    var i;
    for (i = 0; i < compound.ids.length; i++) {
      if (attributeValue(element, "id") !== compound.ids[i]) return false;
    }
    if (compound.classes.length) {
      var classes = classesOf(element);
      for (i = 0; i < compound.classes.length; i++) {
        if (indexOf(classes, compound.classes[i]) < 0) return false;
      }
    }
    for (i = 0; i < compound.attributes.length; i++) {
      var value = attributeValue(element, compound.attributes[i].name);
      if (value === null) return false;
      var wanted = compound.attributes[i].value;
      if (wanted !== null && value !== wanted) return false;
    }
    return true;
  }

  function matchesFrom(element, selector, step) {
    if (!matchesCompound(element, selector.steps[step])) return false;
    if (step == 0) return true;
    var parent = parentElementOf(element);
    if (selector.combinators[step - 1] == ">") {
      return !!parent && matchesFrom(parent, selector, step - 1);
    }
    for (; parent; parent = parentElementOf(parent)) {
      if (matchesFrom(parent, selector, step - 1)) return true;
    }
    return false;
  }

  function matchesAny(element, selectors) {
    for (var i = 0; i < selectors.length; i++) {
      if (matchesFrom(element, selectors[i], selectors[i].steps.length - 1)) return true;
    }
    return false;
  }

  // The rules of `text` that set display, each {selector, display,
  // important, order}; the order counts on from `order`.
  function displayRules(text, order) {
    var rules = [];
    var css = String(text).replace(/\/\*[\s\S]*?(\*\/|$)/g, " ");
    var i = 0;
    while (i < css.length) {
      var open = css.indexOf("{", i);
      if (open < 0) break;
      var prelude = trimSpace(css.substring(i, open));
      var semicolon = css.indexOf(";", i);
      if (prelude.charAt(0) == "@" && semicolon >= 0 && semicolon < open) {
        i = semicolon + 1;  // @import, @charset
        continue;
      }
      // The block, with the blocks inside it (@media).
      var depth = 1;
      var j = open + 1;
      while (j < css.length && depth > 0) {
        var c = css.charAt(j);
        if (c == "{") depth++;
        if (c == "}") depth--;
        j++;
      }
      var body = css.substring(open + 1, depth > 0 ? j : j - 1);
      i = j;
      if (prelude.charAt(0) == "@") continue;
      var declarations = parseDeclarations(body);
      var display = null;
      for (var d = 0; d < declarations.length; d++) {
        if (declarations[d].name != "display") continue;
        if (display && display.important && !declarations[d].important) continue;
        display = declarations[d];
      }
      if (!display) continue;
      var selectors = prelude.split(",");
      for (var s = 0; s < selectors.length; s++) {
        var selector = parseSelector(selectors[s]);
        if (!selector) continue;
        rules.push({selector: selector, display: display.value.toLowerCase(),
                    important: display.important, order: order++});
      }
    }
    return rules;
  }

  // What browsers' own style sheet says of the hidden attribute.
  var HIDDEN_RULE = {selector: parseSelector("[hidden]"), display: "none", important: false,
                     order: -1};

  function beats(rule, other) {
    if (rule.important != other.important) return rule.important;
    if (rule.selector.weight != other.selector.weight) {
      return rule.selector.weight > other.selector.weight;
    }
    return rule.order > other.order;
  }

  function defaultDisplay(element) {
    var tag = element.localName;
    if (has(BLOCK, tag)) return "block";
    if (tag == "li") return "list-item";
    if (tag == "table") return "table";
    if (tag == "tr") return "table-row";
    if (tag == "td" || tag == "th") return "table-cell";
    if (tag == "tbody" || tag == "thead" || tag == "tfoot") return "table-row-group";
    if (tag == "button" || tag == "input" || tag == "select" || tag == "textarea") {
      return "inline-block";
    }
    return "inline";
  }

  // The element's own display (not its ancestors'), as the cascade gives it.
  function displayOf(element) {
    if (has(NEVER_SHOWN, element.localName)) return "none";
    if (isHiddenInput(element)) return "none";
    var best = null;
    var rules = element.ownerDocument._rules;
    for (var i = -1; i < rules.length; i++) {
      var rule = i < 0 ? HIDDEN_RULE : rules[i];
      if (best && !beats(rule, best)) continue;
      if (matchesFrom(element, rule.selector, rule.selector.steps.length - 1)) best = rule;
    }
    var inline = element._style ? element._style.display :
        inlineDisplay(attributeValue(element, "style"));
    var value = best && (best.important || !inline) ? best.display : inline;
    return !value || has(DEFAULTING, value) ? defaultDisplay(element) : value;
  }

  var DEFAULTING = wordSet("inherit initial unset revert");

  function inlineDisplay(text) {
    if (!text) return "";
    var declarations = parseDeclarations(text);
    var value = "";
    for (var i = 0; i < declarations.length; i++) {
      if (declarations[i].name == "display") value = declarations[i].value.toLowerCase();
    }
    return value;
  }

  function isHiddenInput(element) {
    return element.localName == "input" && inputType(element) == "hidden";
  }

  // Whether the element shows: it and its ancestors display, and it is in
  // the document.
  function isShown(element) {
    var n = element;
    for (; n && n.nodeType == 1; n = n.parentNode) {
      if (displayOf(n) == "none") return false;
    }
    return !!n && n.nodeType == 9;
  }

  // ---------------------------------------------------------------------
  // What the page shows, as text

  var LINE_DISPLAYS = wordSet("block list-item table table-row table-caption flex grid " +
                              "table-row-group table-header-group table-footer-group");

  // The lines of text `root` shows. `decorated`: controls as the stand-in
  // shows them ("[x] " before a ticked box, "[text]" for a button, "_text_"
  // for a link).
  function renderLines(root, decorated) {
    var lines = [];
    var line = [];
    function flush() {
      var text = collapse(line.join("")).replace(/\u00a0/g, " ");
      if (text) lines.push(text);
      line = [];
    }
    function inlineText(node) {
      var saved = line;
      var savedLines = lines;
      line = [];
      lines = [];
      walkChildren(node);
      flush();
      var text = lines.join(" ");
      line = saved;
      lines = savedLines;
      return text;
    }
    function walkChildren(node) {
      for (var i = 0; i < node.childNodes.length; i++) walk(node.childNodes[i]);
    }
    function walk(node) {
      if (node.nodeType == 3) {
        line.push(node.data);
        return;
      }
      if (node.nodeType != 1) return;
      var display = displayOf(node);
      if (display == "none") return;
      var tag = node.localName;
      if (tag == "br") {
        flush();
        return;
      }
      if (tag == "img") return;
      if (tag == "input") {
        if (decorated) line.push(" " + inputText(node) + " ");
        return;
      }
      if (tag == "textarea") {
        if (decorated) line.push(" {" + node.value + "} ");
        return;
      }
      if (tag == "select") {
        var option = selectedOption(node);
        if (option) {
          line.push(decorated ? " [" + collapse(textOf(option)) + " v] " : textOf(option));
        }
        return;
      }
      var breaks = has(LINE_DISPLAYS, display);
      if (breaks) flush();
      if (display == "table-cell") line.push(" ");
      if (decorated && tag == "button") {
        line.push(" [" + inlineText(node) + "] ");
      } else if (decorated && tag == "a" && attributeValue(node, "href") !== null) {
        line.push("_" + inlineText(node) + "_");
      } else {
        walkChildren(node);
      }
      if (breaks) flush();
    }
    if (root.nodeType == 1 && displayOf(root) != "none") {
      walkChildren(root);
    }
    flush();
    return lines;
  }

  function inputText(input) {
    var type = inputType(input);
    if (type == "checkbox") return input.checked ? "[x]" : "[ ]";
    if (type == "radio") return input.checked ? "(o)" : "( )";
    if (type == "button" || type == "submit" || type == "reset") return "[" + input.value + "]";
    if (type == "image") return "";
    return "{" + input.value + "}";
  }

  // ---------------------------------------------------------------------
  // Events

  function Event(type, options) {
    initEvent(this, type, !!(options && options.bubbles), !!(options && options.cancelable));
  }

  function initEvent(event, type, bubbles, cancelable) {
    event.type = flat(type);
    event.bubbles = bubbles;
    event.cancelable = cancelable;
    event.defaultPrevented = false;
    event.target = null;
    event.srcElement = null;
    event.currentTarget = null;
    event.eventPhase = 0;
    event.timeStamp = 0;
    event.isTrusted = false;
    event._stop = false;
    event._stopNow = false;
  }

  Event.prototype.NONE = 0;
  Event.prototype.CAPTURING_PHASE = 1;
  Event.prototype.AT_TARGET = 2;
  Event.prototype.BUBBLING_PHASE = 3;
  Event.prototype.initEvent = function (type, bubbles, cancelable) {
    initEvent(this, type, !!bubbles, !!cancelable);
  };
  Event.prototype.preventDefault = function () {
    if (this.cancelable) this.defaultPrevented = true;
  };
  Event.prototype.stopPropagation = function () {
    this._stop = true;
  };
  Event.prototype.stopImmediatePropagation = function () {
    this._stop = true;
    this._stopNow = true;
  };
  accessor(Event.prototype, "returnValue", function () {
    return !this.defaultPrevented;
  }, function (value) {
    if (value === false) this.preventDefault();
  });
  accessor(Event.prototype, "cancelBubble", function () {
    return this._stop;
  }, function (value) {
    if (value) this._stop = true;
  });

  function newEvent(type, bubbles, cancelable, fields) {
    var event = new Event(type, {bubbles: bubbles, cancelable: cancelable});
    event.isTrusted = true;
    event.detail = 0;
    event.button = 0;
    event.keyCode = 0;
    event.which = 0;
    event.key = "";
    event.altKey = false;
    event.ctrlKey = false;
    event.shiftKey = false;
    event.metaKey = false;
    for (var name in fields) {
      if (has(fields, name)) event[name] = fields[name];
    }
    return event;
  }

  // The listeners of the window, which is the global object: its state is
  // kept here, not on it.
  var windowEvents = {listeners: [], slots: {}};

  function eventState(target) {
    if (target === global) return windowEvents;
    if (!target._events) target._events = {listeners: [], slots: {}};
    return target._events;
  }

  function removeEntry(state, entry) {
    var at = indexOf(state.listeners, entry);
    if (at >= 0) state.listeners.splice(at, 1);
    entry.removed = true;
  }

  function addListener(target, type, listener, capture, attached) {
    if (!listener) return;
    var state = eventState(target);
    type = flat(type);
    capture = !!capture;
    for (var i = 0; i < state.listeners.length; i++) {
      var entry = state.listeners[i];
      if (entry.type == type && entry.listener === listener && entry.capture == capture &&
          entry.attached == attached) {
        return;
      }
    }
    state.listeners.push({type: type, listener: listener, capture: capture, attached: attached});
  }

  function removeListener(target, type, listener, capture, attached) {
    var state = eventState(target);
    type = flat(type);
    for (var i = 0; i < state.listeners.length; i++) {
      var entry = state.listeners[i];
      if (entry.type == type && entry.listener === listener && entry.capture == !!capture &&
          entry.attached == attached) {
        removeEntry(state, entry);
        return;
      }
    }
  }

  // An event handler (onclick): a function set by a script, or the code of
  // the attribute, compiled when first needed. It keeps the place among the
  // listeners it took when it was first set.
  function handlerSlot(target, type) {
    var state = eventState(target);
    if (!has(state.slots, type)) {
      state.slots[type] = {fn: null, code: null, compiled: null, failure: null, entry: null};
    }
    return state.slots[type];
  }

  function updateSlot(target, type, slot) {
    var state = eventState(target);
    var active = slot.fn !== null || slot.code !== null;
    if (active && !slot.entry) {
      slot.entry = {type: type, slot: slot, capture: false, attached: false};
      state.listeners.push(slot.entry);
    } else if (!active && slot.entry) {
      removeEntry(state, slot.entry);
      slot.entry = null;
    }
  }

  function setHandlerFunction(target, type, value) {
    var slot = handlerSlot(target, type);
    slot.fn = typeof value == "function" ? value : null;
    slot.code = null;
    slot.compiled = null;
    slot.failure = null;
    updateSlot(target, type, slot);
  }

  function setHandlerCode(target, type, code) {
    var slot = handlerSlot(target, type);
    slot.fn = null;
    slot.code = code;
    slot.compiled = null;
    slot.failure = null;
    updateSlot(target, type, slot);
  }

  // The slot's function; throws the compiler's error once.
  function slotFunction(slot) {
    if (slot.fn) return slot.fn;
    if (slot.code === null || slot.failure) return null;
    if (!slot.compiled) {
      try {
        slot.compiled = new Function("event", slot.code);
      } catch (e) {
        slot.failure = e;
        throw e;
      }
    }
    return slot.compiled;
  }

  function handlerTarget(target, type) {
    if (target.nodeType == 1 && target.localName == "body" && has(WINDOW_HANDLERS, type)) {
      return global;
    }
    return target;
  }

  function defineHandlerProperties(object, isWindow) {
    for (var i = 0; i < EVENT_TYPES.length; i++) {
      if (isWindow && EVENT_TYPES[i] == "error") continue;
      defineHandlerProperty(object, EVENT_TYPES[i]);
    }
  }

  function defineHandlerProperty(object, type) {
    accessor(object, "on" + type, function () {
      var target = handlerTarget(this, type);
      var state = eventState(target);
      if (!has(state.slots, type)) return null;
      try {
        return slotFunction(state.slots[type]);
      } catch (e) {
        return null;
      }
    }, function (value) {
      setHandlerFunction(handlerTarget(this, type), type, value);
    });
  }

  // Errors thrown by the page's handlers while the host's call runs; null
  // between calls.
  var callErrors = null;

  function describe(target) {
    if (target === global) return "window";
    if (target.nodeType == 9) return "document";
    if (target.nodeType != 1) return target.nodeName;
    var id = attributeValue(target, "id");
    return target.localName + (id ? "#" + id : "");
  }

  function handlerFailed(error, event, errors) {
    errors.push(error);
    try {
      journal({kind: "error", message: messageOf(error), event: event.type,
               target: describe(event.currentTarget || event.target)});
    } catch (e) {
    }
  }

  function invokeListeners(target, event, phase, errors) {
    var list = eventState(target).listeners.slice(0);
    event.currentTarget = target;
    event.eventPhase = phase;
    for (var i = 0; i < list.length && !event._stopNow; i++) {
      var entry = list[i];
      if (entry.removed || entry.type != event.type) continue;
      if ((phase == 1 && !entry.capture) || (phase == 3 && entry.capture)) continue;
      try {
        if (entry.slot) {
          var fn = slotFunction(entry.slot);
          if (fn && fn.call(target, event) === false) event.preventDefault();
        } else if (entry.attached) {
          entry.listener.call(global, event);
        } else if (typeof entry.listener == "function") {
          entry.listener.call(target, event);
        } else if (entry.listener && typeof entry.listener.handleEvent == "function") {
          entry.listener.handleEvent(event);
        }
      } catch (e) {
        handlerFailed(e, event, errors);
      }
    }
  }

  // Dispatches `event` at `target` through `path` (the target first, then
  // its ancestors, the document and the window). window.event is the event
  // meanwhile. A handler's error does not stop the others; it goes to the
  // host's call when one runs, and is thrown at the end otherwise (a page's
  // own click() outside any call of the host).
  function dispatchAlong(event, target, path) {
    var errors = [];
    var savedEvent = global.event;
    event.target = target;
    event.srcElement = target;
    event._stop = false;
    event._stopNow = false;
    global.event = event;
    try {
      var i;
      for (i = path.length - 1; i > 0 && !event._stop; i--) {
        invokeListeners(path[i], event, 1, errors);
      }
      if (!event._stop) invokeListeners(path[0], event, 2, errors);
      for (i = 1; event.bubbles && i < path.length && !event._stop; i++) {
        invokeListeners(path[i], event, 3, errors);
      }
    } finally {
      global.event = savedEvent;
      event.currentTarget = null;
      event.eventPhase = 0;
    }
    if (errors.length) {
      if (!callErrors) throw errors[0];
      for (var k = 0; k < errors.length; k++) callErrors.push(errors[k]);
    }
    return !event.defaultPrevented;
  }

  function pathOf(target) {
    var path = [];
    if (target === global) return [global];
    for (var n = target; n; n = n.parentNode) path.push(n);
    if (path[path.length - 1].nodeType == 9) path.push(global);
    return path;
  }

  function dispatch(event, target) {
    return dispatchAlong(event, target, pathOf(target));
  }

  // useCapture, or the options object's capture.
  function captureOf(options) {
    return typeof options == "object" && options ? !!options.capture : !!options;
  }

  var eventTargetMethods = {
    addEventListener: function (type, listener, options) {
      addListener(this, type, listener, captureOf(options), false);
    },
    removeEventListener: function (type, listener, options) {
      removeListener(this, type, listener, captureOf(options), false);
    },
    // Old Internet Explorer's: `this` in the handler is the window, the event
    // is window.event (and the argument).
    attachEvent: function (name, listener) {
      addListener(this, String(name).replace(/^on/, ""), listener, false, true);
      return true;
    },
    detachEvent: function (name, listener) {
      removeListener(this, String(name).replace(/^on/, ""), listener, false, true);
    },
    dispatchEvent: function (event) {
      if (!event || typeof event.type != "string") throw domError("TypeError", "not an event");
      event.isTrusted = false;
      return dispatch(event, this);
    }
  };

  function addEventTargetMethods(object) {
    for (var name in eventTargetMethods) {
      if (has(eventTargetMethods, name)) object[name] = eventTargetMethods[name];
    }
  }

  addEventTargetMethods(Node.prototype);
  defineHandlerProperties(Element.prototype, false);

  // ---------------------------------------------------------------------
  // Clicks and their default actions

  function isDisabled(element) {
    return has(LABELABLE, element.localName) && attributeValue(element, "disabled") !== null;
  }

  function isLink(element) {
    return (element.localName == "a" || element.localName == "area") &&
           attributeValue(element, "href") !== null;
  }

  function hasActivation(element) {
    var tag = element.localName;
    if (tag == "button" || tag == "label" || isLink(element)) return true;
    if (tag != "input") return false;
    var type = inputType(element);
    return type == "checkbox" || type == "radio" || type == "button" || type == "submit" ||
           type == "reset" || type == "image";
  }

  // The control of a label: the one its `for` names, or the first inside it.
  function labelControl(label) {
    var id = attributeValue(label, "for");
    if (id !== null) {
      var named = label.ownerDocument.getElementById(id);
      return named && has(LABELABLE, named.localName) && !isHiddenInput(named) ? named : null;
    }
    return walkElements(label, function (element) {
      return has(LABELABLE, element.localName) && !isHiddenInput(element);
    });
  }

  // The state before a check box's or radio button's click changes it, to
  // put back when the click is cancelled.
  function toggle(input) {
    var saved = [];
    var group = isRadio(input) ? radioGroup(input) : [input];
    for (var i = 0; i < group.length; i++) saved.push(group[i].checked);
    if (isRadio(input)) {
      input.checked = true;
    } else {
      input.checked = !input.checked;
    }
    return {
      changed: input.checked != saved[indexOf(group, input)],
      restore: function () {
        for (var k = 0; k < group.length; k++) group[k]._checked = saved[k];
      }
    };
  }

  // A click on `element`: the click event along its ancestors, then the
  // default action of the nearest element that has one, unless a handler
  // prevented it. A check box changes before the handlers run, and changes
  // back when the click is prevented, as in browsers.
  function clickElement(element, trusted) {
    var activated = null;
    for (var n = element; n && n.nodeType == 1; n = n.parentNode) {
      if (hasActivation(n)) {
        activated = n;
        break;
      }
    }
    var toggles = activated && (isCheckBox(activated) || isRadio(activated));
    var toggled = toggles ? toggle(activated) : null;
    var event = newEvent("click", true, true, {detail: 1, isTrusted: trusted});
    dispatch(event, element);
    if (event.defaultPrevented) {
      if (toggled) toggled.restore();
      return;
    }
    if (!activated) return;
    if (toggled) {
      if (toggled.changed) {
        dispatch(newEvent("input", true, false, {isTrusted: trusted}), activated);
        dispatch(newEvent("change", true, false, {isTrusted: trusted}), activated);
      }
    } else if (activated.localName == "label") {
      var control = labelControl(activated);
      if (control && !isDisabled(control) && !isInclusiveAncestor(control, element)) {
        clickElement(control, trusted);
      }
    } else if (isLink(activated)) {
      followLink(activated);
    }
  }

  function followLink(link) {
    var href = attributeValue(link, "href");
    var script = /^[ \t\n\r\f]*javascript:([\s\S]*)$/i.exec(href);
    if (script) {
      var code = script[1];
      try {
        code = decodeURIComponent(code);
      } catch (e) {
      }
      new Function(code).call(global);
      return;
    }
    standin().navigate(resolveURL(href, link.ownerDocument.URL));
  }

  // ---------------------------------------------------------------------
  // Focus and keys

  function isFocusable(element) {
    if (!isConnected(element) || !isShown(element) || isDisabled(element)) return false;
    var tag = element.localName;
    if (tag == "input") return !isHiddenInput(element);
    if (has(LABELABLE, tag) || isLink(element)) return true;
    return hasTabIndex(element);
  }

  function focusedElement(doc) {
    var focus = doc._focus;
    return focus && isConnected(focus) ? focus : null;
  }

  function setFocus(doc, element) {
    var old = focusedElement(doc);
    if (old === element) return;
    doc._focus = null;
    if (old) dispatch(newEvent("blur", false, false), old);
    doc._focus = element;
    if (element) dispatch(newEvent("focus", false, false), element);
  }

  function tabOrder(doc) {
    var positive = [];
    var zero = [];
    walkElements(doc, function (element) {
      if (!isFocusable(element)) return false;
      var index = tabIndexOf(element);
      if (index > 0) positive.push({element: element, index: index, order: positive.length});
      if (index == 0) zero.push(element);
      return false;
    });
    positive.sort(function (a, b) {
      return a.index != b.index ? a.index - b.index : a.order - b.order;
    });
    var order = [];
    for (var i = 0; i < positive.length; i++) order.push(positive[i].element);
    return order.concat(zero);
  }

  var KEYS = {
    Enter: {key: "Enter", keyCode: 13},
    Space: {key: " ", keyCode: 32},
    Tab: {key: "Tab", keyCode: 9},
    Escape: {key: "Escape", keyCode: 27}
  };

  function isButtonLike(element) {
    if (element.localName == "button") return true;
    if (element.localName != "input") return false;
    var type = inputType(element);
    return type == "button" || type == "submit" || type == "reset";
  }

  // The key's default action on the focused element; false when it has none.
  function keyAction(doc, name, shift, focus) {
    if (name == "Tab") {
      var order = tabOrder(doc);
      if (!order.length) return false;
      var at = focus ? indexOf(order, focus) : -1;
      var next;
      if (shift) {
        next = order[at <= 0 ? order.length - 1 : at - 1];
      } else {
        next = order[at < 0 ? 0 : (at + 1) % order.length];
      }
      setFocus(doc, next);
      return true;
    }
    if (!focus) return false;
    if (name == "Enter" && (isButtonLike(focus) || isLink(focus))) {
      clickElement(focus, true);
      return true;
    }
    if (name == "Space" && (isButtonLike(focus) || isCheckBox(focus) || isRadio(focus))) {
      clickElement(focus, true);
      return true;
    }
    return false;
  }

  // Alt with a letter: the element of that access key takes the focus and,
  // when it has a click of its own, is clicked; a label's control is.
  function accessKeyAction(doc, letter) {
    var wanted = letter.toLowerCase();
    var element = walkElements(doc, function (candidate) {
      var key = attributeValue(candidate, "accesskey");
      return key !== null && key.toLowerCase() == wanted && isShown(candidate) &&
             !isDisabled(candidate);
    });
    if (!element) return false;
    if (element.localName == "label") {
      element = labelControl(element);
      if (!element || isDisabled(element)) return false;
    }
    if (isFocusable(element)) setFocus(doc, element);
    if (hasActivation(element)) clickElement(element, true);
    return true;
  }

  function pressKey(doc, name) {
    var text = String(name);
    var alt = /^Alt\+(.)$/.exec(text);
    var shift = text == "Shift+Tab";
    var key = alt ? {key: alt[1].toLowerCase(), keyCode: alt[1].toUpperCase().charCodeAt(0)} :
        KEYS[shift ? "Tab" : text];
    if (!key) return "unhandled";
    var focus = focusedElement(doc);
    var target = focus || doc.body || doc.documentElement;
    var fields = {key: key.key, keyCode: key.keyCode, which: key.keyCode, altKey: !!alt,
                  shiftKey: shift};
    var handled = !dispatch(newEvent("keydown", true, true, fields), target);
    if (!handled && (text == "Enter" || text == "Space")) {
      handled = !dispatch(newEvent("keypress", true, true, fields), target);
    }
    if (!handled) {
      handled = alt ? accessKeyAction(doc, alt[1]) :
          keyAction(doc, shift ? "Tab" : text, shift, focus);
    }
    dispatch(newEvent("keyup", true, true, fields), focusedElement(doc) || target);
    return handled ? "" : "unhandled";
  }

  // ---------------------------------------------------------------------
  // Document

  function Location(doc) {
    this._document = doc;
  }
  accessor(Location.prototype, "href", function () {
    return this._document.URL;
  }, function (value) {
    standin().navigate(resolveURL(value, this._document.URL));
  });
  function locationPart(pattern, index) {
    return function () {
      var match = pattern.exec(this._document.URL);
      return match && match[index] ? match[index] : "";
    };
  }
  accessor(Location.prototype, "protocol", locationPart(/^([a-zA-Z][a-zA-Z0-9+.\-]*:)/, 1));
  accessor(Location.prototype, "host", locationPart(/^[a-zA-Z][a-zA-Z0-9+.\-]*:\/\/([^\/?#]*)/, 1));
  accessor(Location.prototype, "hostname", locationPart(/^[a-zA-Z][a-zA-Z0-9+.\-]*:\/\/([^\/?#:]*)/,
                                                        1));
  accessor(Location.prototype, "pathname",
           locationPart(/^[a-zA-Z][a-zA-Z0-9+.\-]*:(?:\/\/[^\/?#]*)?([^?#]*)/, 1));
  accessor(Location.prototype, "search", locationPart(/^[^?#]*(\?[^#]*)/, 1));
  accessor(Location.prototype, "hash", locationPart(/(#[\s\S]*)$/, 1));
  Location.prototype.toString = function () {
    return this._document.URL;
  };
  Location.prototype.assign = function (url) {
    this.href = url;
  };
  Location.prototype.replace = function (url) {
    this.href = url;
  };
  Location.prototype.reload = function () {
    standin().navigate(this._document.URL);
  };

  function Document(url) {
    initNode(this, null, 9, "#document");
    this.URL = url;
    this.documentURI = url;
    this.readyState = "loading";
    this.location = new Location(this);
    // The window, as old engines' hosts ask for it.
    this.parentWindow = global;
    this.defaultView = global;
    this.Script = global;
    this.currentScript = null;
    this._focus = null;
    this._rules = [];
    this._scripts = [];
    this._nextScript = 0;
    this._bodyHandlers = false;
  }
  Document.prototype = Object.create(Node.prototype);
  Document.prototype.constructor = Document;

  function childElement(parent, name) {
    if (!parent) return null;
    for (var i = 0; i < parent.childNodes.length; i++) {
      var node = parent.childNodes[i];
      if (node.nodeType == 1 && node.localName == name) return node;
    }
    return null;
  }

  accessor(Document.prototype, "documentElement", function () {
    for (var i = 0; i < this.childNodes.length; i++) {
      if (this.childNodes[i].nodeType == 1) return this.childNodes[i];
    }
    return null;
  });
  accessor(Document.prototype, "head", function () {
    return childElement(this.documentElement, "head");
  });
  accessor(Document.prototype, "body", function () {
    return childElement(this.documentElement, "body");
  });
  accessor(Document.prototype, "title", function () {
    var title = walkElements(this, function (element) {
      return element.localName == "title";
    });
    return title ? collapse(textOf(title)) : "";
  }, function (value) {
    var title = walkElements(this, function (element) {
      return element.localName == "title";
    });
    if (!title) {
      if (!this.head) return;
      title = this.createElement("title");
      this.head.appendChild(title);
    }
    title.textContent = value;
  });
  // The focused element, else the body, as in browsers.
  accessor(Document.prototype, "activeElement", function () {
    return focusedElement(this) || this.body;
  });
  accessor(Document.prototype, "textContent", function () {
    return null;
  });

  var documentMethods = {
    getElementById: function (id) {
      var wanted = flat(id);
      return walkElements(this, function (element) {
        return attributeValue(element, "id") === wanted;
      });
    },
    getElementsByName: function (name) {
      var wanted = flat(name);
      return descendants(this, function (element) {
        return attributeValue(element, "name") === wanted;
      });
    },
    createElement: function (name) {
      return new Element(this, String(name).toLowerCase());
    },
    createTextNode: function (data) {
      return new Text(this, data);
    },
    createDocumentFragment: function () {
      return new DocumentFragment(this);
    },
    createEvent: function () {
      var event = new Event("", null);
      event.detail = 0;
      return event;
    },
    hasFocus: function () {
      return true;
    },
    // Inserts the markup after the script that runs (see the header).
    write: function () {
      var markup = Array.prototype.join.call(arguments, "");
      var script = this.currentScript;
      var fragment = parseFragment(this, markup);
      if (script && script.parentNode) {
        insertNode(script.parentNode, fragment, nextSiblingOf(script));
      } else if (this.body) {
        insertNode(this.body, fragment, null);
      }
    },
    writeln: function () {
      this.write(Array.prototype.join.call(arguments, "") + "\n");
    }
  };
  for (methodName in documentMethods) {
    if (has(documentMethods, methodName)) {
      Document.prototype[methodName] = documentMethods[methodName];
    }
  }
  defineHandlerProperties(Document.prototype, false);

  // ---------------------------------------------------------------------
  // Timers

  var timers = {};       // by the host's id
  var pageTimers = {};   // by the page's id
  var nextTimerId = 1;

  function armTimer(timer) {
    timer.hostId = standin().setTimer(timer.ms);
    timers[String(timer.hostId)] = timer;
  }

  function startTimer(callback, ms, args, repeat) {
    var delay = Number(ms);
    var timer = {id: nextTimerId++, callback: callback, args: args, repeat: repeat,
                 ms: delay > 0 ? delay : 0};
    pageTimers[timer.id] = timer;
    armTimer(timer);
    return timer.id;
  }

  function stopTimer(id) {
    var key = String(Number(id));
    if (!has(pageTimers, key)) return;
    var timer = pageTimers[key];
    delete pageTimers[key];
    delete timers[String(timer.hostId)];
    standin().clearTimer(timer.hostId);
  }

  function stopAllTimers() {
    for (var key in pageTimers) {
      if (has(pageTimers, key)) stopTimer(key);
    }
  }

  // A timer cleared after the host found it due is no error.
  function fireTimer(hostId) {
    var key = String(hostId);
    if (!has(timers, key)) return;
    var timer = timers[key];
    delete timers[key];
    if (timer.repeat) {
      armTimer(timer);
    } else {
      delete pageTimers[timer.id];
    }
    if (typeof timer.callback == "function") {
      timer.callback.apply(global, timer.args);
    } else {
      new Function(String(timer.callback)).call(global);
    }
  }

  function timerStarter(repeat) {
    return function (callback, ms) {
      return startTimer(callback, ms, Array.prototype.slice.call(arguments, 2), repeat);
    };
  }

  // ---------------------------------------------------------------------
  // The window

  var doc = null;

  global.window = global;
  global.self = global;
  global.top = global;
  global.parent = global;
  global.event = undefined;
  global.Node = Node;
  global.Element = Element;
  global.HTMLElement = Element;
  global.Event = Event;
  global.navigator = {userAgent: "Mozilla/5.0 (Windows NT 10.0; stand-in)", language: "en",
                      platform: "Win32", cookieEnabled: false};
  global.setTimeout = timerStarter(false);
  global.setInterval = timerStarter(true);
  global.clearTimeout = stopTimer;
  global.clearInterval = stopTimer;
  global.alert = function (text) {
    standin().alert(arguments.length ? String(text) : "");
  };
  // A new window is the host's to allow (NewWindow3, NewWindow2); none is
  // ever opened here, so there is no window object to give back.
  global.open = function (url) {
    standin().openWindow(resolveURL(url === undefined ? "" : String(url), doc.URL));
    return null;
  };
  global.getComputedStyle = function (element) {
    return {
      display: displayOf(element),
      getPropertyValue: function (name) {
        return name == "display" ? this.display : "";
      }
    };
  };
  global.focus = function () {};
  global.blur = function () {};
  global.scrollTo = function () {};
  addEventTargetMethods(global);
  defineHandlerProperties(global, true);
  // Read from the host at each use, so the host may change it.
  accessor(global, "external", function () {
    return standin().external;
  });
  accessor(global, "location", function () {
    return doc ? doc.location : undefined;
  }, function (value) {
    if (doc) doc.location.href = value;
  });

  // <body>'s window handlers (onload) take their place among the window's
  // listeners when the first script inside the body is handed out, as if
  // the body's start tag had been parsed just before it.
  function registerBodyHandlers(document) {
    if (document._bodyHandlers) return;
    document._bodyHandlers = true;
    var body = document.body;
    if (!body) return;
    for (var i = 0; i < body._attributes.length; i++) {
      var name = body._attributes[i].name;
      var type = name.substring(2);
      if (name.substring(0, 2) == "on" && has(WINDOW_HANDLERS, type)) {
        setHandlerCode(global, type, body._attributes[i].value);
      }
    }
  }

  var SCRIPT_TYPES = wordSet(
      "text/javascript application/javascript text/jscript text/ecmascript " +
      "application/ecmascript application/x-javascript text/x-javascript text/livescript");

  function isRunnable(script) {
    var type = attributeValue(script, "type");
    if (type !== null && trimSpace(type) !== "") {
      return has(SCRIPT_TYPES, trimSpace(type).toLowerCase().split(";")[0]);
    }
    var language = attributeValue(script, "language");
    return !language || /^(javascript|jscript|ecmascript)/i.test(language);
  }

  function withoutByteOrderMark(text) {
    return String(text).replace(/^\ufeff/, "");
  }

  function load(html, url) {
    stopAllTimers();
    windowEvents = {listeners: [], slots: {}};
    global.event = undefined;
    doc = new Document(String(url));
    global.document = doc;
    parseDocument(doc, withoutByteOrderMark(html));
    var order = 0;
    walkElements(doc, function (element) {
      var text = null;
      if (element.localName == "style") {
        text = textOf(element);
      } else if (element.localName == "link" &&
                 indexOf(trimSpace(attributeValue(element, "rel") || "").toLowerCase().split(SPACE),
                         "stylesheet") >= 0 &&
                 attributeValue(element, "href") !== null) {
        var address = resolveURL(attributeValue(element, "href"), doc.URL);
        text = withoutByteOrderMark(standin().resource(address) || "");
        if (!text) journal({kind: "missing", url: address});
      }
      if (text) {
        var rules = displayRules(text, order);
        order += rules.length;
        doc._rules = doc._rules.concat(rules);
      }
      return false;
    });
  }

  function nextScript() {
    while (doc._nextScript < doc._scripts.length) {
      var script = doc._scripts[doc._nextScript++];
      if (!isRunnable(script) || !isConnected(script)) continue;
      var src = attributeValue(script, "src");
      if (src !== null && trimSpace(src) === "") continue;
      if (doc.body && isInclusiveAncestor(doc.body, script)) registerBodyHandlers(doc);
      doc.currentScript = script;
      return src !== null ? "src " + resolveURL(src, doc.URL) : "text " + textOf(script);
    }
    doc.currentScript = null;
    registerBodyHandlers(doc);
    return "";
  }

  function fireLoad() {
    registerBodyHandlers(doc);
    doc.currentScript = null;
    doc.readyState = "interactive";
    dispatch(newEvent("DOMContentLoaded", true, false), doc);
    doc.readyState = "complete";
    dispatchAlong(newEvent("load", false, false), doc, [global]);
  }

  // The element `name` names: an id, or when no element has that id, a
  // selector ("#checkbox1 label").
  function findElement(name) {
    var element = doc.getElementById(name);
    if (element) return element;
    try {
      return doc.querySelector(name);
    } catch (e) {
      return null;
    }
  }

  function userClick(name) {
    var element = findElement(name);
    if (!element) return "error: no element " + name;
    if (!isShown(element)) return "error: " + name + " is not shown";
    if (isDisabled(element)) return "error: " + name + " is disabled";
    if (isFocusable(element)) setFocus(doc, element);
    clickElement(element, true);
    return "";
  }

  // "title: <title>", "lang: <code>" when the document has one, then the
  // lines of the body with the controls marked (renderLines).
  function shownText() {
    var lines = ["title: " + doc.title];
    var root = doc.documentElement;
    var lang = root ? attributeValue(root, "lang") : null;
    if (lang) lines.push("lang: " + lang);
    if (doc.body) lines = lines.concat(renderLines(doc.body, true));
    return lines.join("\n");
  }

  function toNumber(value) {
    var number = Number(value);
    return isNaN(number) ? 0 : number;
  }

  // ---------------------------------------------------------------------
  // What the host calls
  //
  // __dom_load(html, url)   parses the page as the document at `url`
  //                         (readyState "loading") and reads its style sheets
  // __dom_nextScript()      the next script of the document in document order,
  //                         once each: "src <absolute url>" or "text <its text>";
  //                         "" when no more. The host runs it at global scope.
  // __dom_fireLoad()        DOMContentLoaded, then readyState "complete" and the
  //                         window's load listeners in the order they came
  // __dom_fireTimer(id)     runs the callback of the host's timer `id`
  // __dom_click(id)         a user's click: "error: no element <id>",
  //                         "error: <id> is not shown", "error: <id> is disabled";
  //                         `id` may also be a selector ("#checkbox1 label") when
  //                         no element has that id
  // __dom_tick(id, on)      clicks the check box when its state is not `on` ("1"/"0")
  // __dom_key(name)         "Enter", "Space", "Tab", "Shift+Tab", "Escape" or
  //                         "Alt+<letter>" on the focused element: "" when the
  //                         page or its default action took it, "unhandled" else
  // __dom_focused()         "tag#id" of the focused element, "" when none
  // __dom_shown()           what the page shows, as lines (renderLines)
  // __dom_setErrorEvent(message, url, line, character, code)
  //                         window.event as a host asks of a script error ...
  // __dom_clearEvent()      ... until this
  // __dom_document()        the document object itself

  // Runs fn for a call of the host: "" for undefined, the page's first
  // error as "error: <message>".
  function hostCall(fn, needsDocument) {
    return function () {
      if (needsDocument && !doc) return "error: no document";
      var saved = callErrors;
      callErrors = [];
      var result;
      try {
        result = fn.apply(null, arguments);
      } catch (e) {
        callErrors.push(e);
      }
      var errors = callErrors;
      callErrors = saved;
      if (errors.length) return "error: " + messageOf(errors[0]);
      return result === undefined || result === null ? "" : result;
    };
  }

  global.__dom_load = hostCall(function (html, url) {
    load(html, url);
  }, false);
  global.__dom_nextScript = hostCall(nextScript, true);
  global.__dom_fireLoad = hostCall(fireLoad, true);
  global.__dom_fireTimer = hostCall(fireTimer, false);
  global.__dom_click = hostCall(function (id) {
    return userClick(String(id));
  }, true);
  global.__dom_tick = hostCall(function (id, on) {
    var name = String(id);
    var box = findElement(name);
    if (!box) return "error: no element " + name;
    if (!isCheckBox(box)) return "error: " + name + " is not a check box";
    var wanted = on === true || on === 1 || String(on) == "1";
    return box.checked == wanted ? "" : userClick(name);
  }, true);
  global.__dom_key = hostCall(function (name) {
    return pressKey(doc, name);
  }, true);
  global.__dom_focused = hostCall(function () {
    var focus = focusedElement(doc);
    if (!focus || focus === doc.body) return "";
    var id = attributeValue(focus, "id");
    return focus.localName + (id ? "#" + id : "");
  }, true);
  global.__dom_shown = hostCall(shownText, true);
  global.__dom_setErrorEvent = hostCall(function (message, url, line, character, code) {
    global.event = {type: "error", errorMessage: String(message), errorUrl: String(url),
                    errorLine: toNumber(line), errorCharacter: toNumber(character),
                    errorCode: toNumber(code)};
  }, false);
  global.__dom_clearEvent = hostCall(function () {
    global.event = undefined;
  }, false);
  global.__dom_document = function () {
    return doc;
  };
})(this);
