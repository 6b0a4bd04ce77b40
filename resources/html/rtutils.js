// Small helpers of the pages' own scripts.
var rtutils = (function () {
  var utils = require("utils");

  function byId(id) {
    var element = document.getElementById(id);
    if (!element) require("log").warning("no element " + id);
    return element;
  }

  // Adds or removes the class `name` of `element`, leaving its others.
  function setClass(element, name, on) {
    var classes = element.className ? element.className.split(/\s+/) : [];
    var kept = [];
    for (var i = 0; i < classes.length; i++) {
      if (classes[i] && classes[i] != name) kept.push(classes[i]);
    }
    if (on) kept.push(name);
    element.className = kept.join(" ");
  }

  return {
    byId: byId,
    setClass: setClass,
    escapeHtml: utils.escapeHtml,
    // The format with the first occurrence of each placeholder replaced by
    // its value: fill("%A% of %B%", {"%A%": "1", "%B%": "2"}). Only the
    // format's own text is searched, never a value put in.
    fill: function (format, values) {
      var places = [];
      for (var placeholder in values) {
        if (!values.hasOwnProperty(placeholder)) continue;
        var at = format.indexOf(placeholder);
        if (at >= 0) places.push({at: at, placeholder: placeholder});
      }
      places.sort(function (a, b) { return a.at - b.at; });
      var text = "";
      var from = 0;
      for (var i = 0; i < places.length; i++) {
        if (places[i].at < from) continue;  // inside another placeholder
        text += format.substring(from, places[i].at) + values[places[i].placeholder];
        from = places[i].at + places[i].placeholder.length;
      }
      return text + format.substring(from);
    },
    // Shows or hides the element `id`.
    show: function (id, shown) {
      setClass(byId(id), "hidden", !shown);
    },
    // Appends an item with `text` (shown as it is, not as markup) to the
    // list `listId`; returns the item.
    addItem: function (listId, text) {
      var item = document.createElement("li");
      item.innerHTML = utils.escapeHtml(text);
      byId(listId).appendChild(item);
      return item;
    }
  };
})();
