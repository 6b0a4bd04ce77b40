// The layout every page shares, and its start-up.
//
// A page lays its content into the slots "header", "main", "footer_left" and
// "footer_right" through hidden templates "<slot>.src", and calls initLayout()
// after its body. initLayout moves the templates' content into the slots,
// puts the texts of the user's language in (l10n.js), and makes every link
// report its click to the page's dialog as the event "a" with the link's
// shadow_href.
//
// layout.onLoad(fn) runs fn when the document has loaded, after the
// callbacks registered before it. The first one is registered here: the
// focus goes to the last button that takes it (pages put their default
// button last), so a page's own callback may move it elsewhere.
var layout = (function (global) {
  var utils = require("utils");
  var SLOTS = ["header", "main", "footer_left", "footer_right"];
  var callbacks = [];

  function onLoad(fn) { callbacks.push(fn); }

  utils.listen(global, "load", function () {
    for (var i = 0; i < callbacks.length; i++) callbacks[i]();
  });

  onLoad(function () {
    var buttons = document.getElementsByTagName("button");
    for (var i = buttons.length - 1; i >= 0; i--) {
      try {
        buttons[i].focus();
        // Old engines throw for a button that cannot take the focus, newer
        // ones ignore the call.
        if (!document.activeElement || document.activeElement == buttons[i]) return;
      } catch (e) {
      }
    }
  });

  function fillSlots() {
    for (var i = 0; i < SLOTS.length; i++) {
      var template = document.getElementById(SLOTS[i] + ".src");
      if (!template) continue;
      var html = template.innerHTML;
      template.parentNode.removeChild(template);
      document.getElementById(SLOTS[i]).innerHTML = html;
    }
  }

  function reportLinks() {
    utils.each(document.body.getElementsByTagName("a"), function (link) {
      link.onclick = function () {
        host.notify("a", this.getAttribute("shadow_href"));
        return false;
      };
    });
  }

  function init() {
    fillSlots();
    l10n.setLocale(host.getLocale());
    reportLinks();
  }

  return {onLoad: onLoad, init: init};
})(this);

function initLayout() {
  layout.init();
}
