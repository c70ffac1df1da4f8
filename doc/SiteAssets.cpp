#include "SiteAssets.h"

namespace tabledoc::doc::siteassets {

// Calm, readable, light and dark, usable on a phone, printable: the system's own fonts,
// colours with at least 4.5:1 contrast in both schemes.
const std::string_view Stylesheet = R"css(/* tabledoc site: the stylesheet */
:root {
  color-scheme: light dark;
  --bg: #ffffff; --fg: #1f2328; --muted: #57606a; --line: #d0d7de; --soft: #f6f8fa;
  --link: #0550ae; --accent: #0969da; --mark: #fff8c5; --warn-bg: #fff8c5; --warn-fg: #4d2d00;
  --font: system-ui, -apple-system, "Segoe UI", Roboto, "Noto Sans", "Liberation Sans",
    "Helvetica Neue", Arial, sans-serif;
  --mono: ui-monospace, SFMono-Regular, "SF Mono", Menlo, Consolas, "Liberation Mono",
    "DejaVu Sans Mono", monospace;
}
@media (prefers-color-scheme: dark) {
  :root {
    --bg: #0d1117; --fg: #e6edf3; --muted: #9da7b3; --line: #30363d; --soft: #161b22;
    --link: #58a6ff; --accent: #388bfd; --mark: #3b2e00; --warn-bg: #2d2100; --warn-fg: #f2cc60;
  }
}
* { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }
body {
  margin: 0; background: var(--bg); color: var(--fg);
  font: 1rem/1.55 var(--font);
}
a { color: var(--link); text-underline-offset: 0.15em; }
a:focus-visible, button:focus-visible, input:focus-visible {
  outline: 2px solid var(--accent); outline-offset: 2px;
}
code, .mono { font-family: var(--mono); font-size: 0.92em; }
.skip { position: absolute; left: -999px; }
.skip:focus { left: 1rem; top: 0.5rem; background: var(--bg); padding: 0.25rem 0.5rem; }
header.top {
  border-bottom: 1px solid var(--line); background: var(--soft);
}
header.top nav, main, footer {
  max-width: 76rem; margin: 0 auto; padding: 0 1.25rem;
}
header.top nav { padding-top: 0.6rem; padding-bottom: 0.6rem; font-size: 0.95rem; }
header.top nav .here { color: var(--muted); overflow-wrap: anywhere; }
main { padding-top: 1.5rem; padding-bottom: 2rem; }
h1 { font-size: 1.9rem; line-height: 1.2; margin: 0 0 0.4rem; overflow-wrap: anywhere; }
h2 {
  font-size: 1.25rem; margin: 2rem 0 0.75rem; padding-bottom: 0.3rem;
  border-bottom: 1px solid var(--line);
}
p { margin: 0.5rem 0; }
.muted, .made, .path { color: var(--muted); }
.path { font-family: var(--mono); font-size: 0.95rem; overflow-wrap: anywhere; }
.alias .label, .facts dt { color: var(--muted); }
.description { font-size: 1.05rem; max-width: 48rem; }
.notice {
  background: var(--warn-bg); color: var(--warn-fg); border-radius: 6px;
  padding: 0.6rem 0.9rem; max-width: 48rem;
}
.totals {
  display: grid; grid-template-columns: repeat(auto-fit, minmax(10rem, 1fr)); gap: 0.75rem;
  margin: 1.25rem 0;
}
.totals div {
  border: 1px solid var(--line); border-radius: 8px; padding: 0.7rem 0.9rem; background: var(--soft);
}
.totals dt { color: var(--muted); font-size: 0.85rem; }
.totals dd { margin: 0; font-size: 1.35rem; font-weight: 600; }
.totals dd small { font-size: 0.85rem; font-weight: 400; color: var(--muted); }
.facts {
  display: grid; grid-template-columns: max-content 1fr; gap: 0.3rem 1.25rem; margin: 0;
}
.facts dd { margin: 0; overflow-wrap: anywhere; }
.search { margin: 1.5rem 0 0.5rem; max-width: 40rem; }
.search label { display: block; font-weight: 600; margin-bottom: 0.3rem; }
.search input {
  width: 100%; font: inherit; padding: 0.5rem 0.7rem; color: var(--fg); background: var(--bg);
  border: 1px solid var(--muted); border-radius: 6px;
}
.search .status { color: var(--muted); font-size: 0.9rem; min-height: 1.4em; }
.hits { list-style: none; padding: 0; margin: 0.25rem 0 0; }
.hits li { padding: 0.2rem 0; border-bottom: 1px solid var(--line); }
.hits .where { color: var(--muted); font-size: 0.9rem; }
.scroll { overflow-x: auto; -webkit-overflow-scrolling: touch; }
table { border-collapse: collapse; width: 100%; font-variant-numeric: tabular-nums; }
th, td {
  text-align: left; vertical-align: top; padding: 0.45rem 0.6rem;
  border-bottom: 1px solid var(--line);
}
thead th { font-size: 0.85rem; color: var(--muted); font-weight: 600; white-space: nowrap; }
tbody th { font-weight: 600; }
td.num, th.num { text-align: right; white-space: nowrap; }
td.name, th.name { overflow-wrap: anywhere; min-width: 8rem; }
td.desc { min-width: 14rem; max-width: 40rem; }
tbody tr:hover { background: var(--soft); }
tr:target { background: var(--mark); }
th button {
  font: inherit; color: inherit; background: none; border: 0; padding: 0; cursor: pointer;
}
th[aria-sort="ascending"] button::after { content: " \2191"; }
th[aria-sort="descending"] button::after { content: " \2193"; }
.tables td.path { font-family: var(--mono); font-size: 0.9rem; overflow-wrap: break-word; }
tbody th a { text-decoration: none; }
tbody th a:hover, tbody th a:focus-visible { text-decoration: underline; }
footer { color: var(--muted); font-size: 0.9rem; padding-top: 1rem; padding-bottom: 2rem; }
[hidden] { display: none !important; }
@media (max-width: 40rem) {
  h1 { font-size: 1.5rem; }
  header.top nav, main, footer { padding-left: 0.9rem; padding-right: 0.9rem; }
  th, td { padding: 0.4rem 0.45rem; }
  .facts { grid-template-columns: 1fr; }
  .facts dd { margin-bottom: 0.4rem; }
}
@media print {
  :root { --bg: #fff; --fg: #000; --muted: #333; --line: #999; --soft: #fff; --link: #000; }
  header.top, .search, .skip, footer nav { display: none !important; }
  main { max-width: none; padding: 0; }
  a { color: inherit; text-decoration: none; }
  thead { display: table-header-group; }
  tr { break-inside: avoid; }
  h2 { break-after: avoid; }
  .scroll { overflow: visible; }
}
)css";

// Sorting the table of tables and searching tables and fields, on the index page; the data
// comes from the search index, and every text is set as text, never as markup.
const std::string_view Script = R"js(/* tabledoc site: the script */
"use strict";
(function () {
  var table = document.getElementById("tables");
  if (!table) return;
  var body = table.tBodies[0];
  var rows = Array.prototype.slice.call(body.rows);

  function key(row, column, numeric) {
    var cell = row.cells[column];
    var value = cell.getAttribute("data-v");
    if (value === null) value = cell.textContent;
    return numeric ? Number(value) : value.toLowerCase();
  }
  var heads = table.tHead.rows[0].cells;
  Array.prototype.forEach.call(heads, function (head, column) {
    var button = head.querySelector("button");
    if (!button) return;
    button.addEventListener("click", function () {
      var numeric = head.getAttribute("data-type") === "number";
      var up = head.getAttribute("aria-sort") !== "ascending";
      Array.prototype.forEach.call(heads, function (other) { other.removeAttribute("aria-sort"); });
      head.setAttribute("aria-sort", up ? "ascending" : "descending");
      var sorted = rows.slice().sort(function (a, b) {
        var x = key(a, column, numeric), y = key(b, column, numeric);
        var order = x < y ? -1 : x > y ? 1 : 0;
        return up ? order : -order;
      });
      sorted.forEach(function (row) { body.appendChild(row); });
    });
  });

  var data = window.tabledocSearch || [];
  var box = document.getElementById("search");
  var input = document.getElementById("q");
  var status = document.getElementById("search-status");
  var hits = document.getElementById("hits");
  if (!box || !input) return;
  box.hidden = false;
  var MaxHits = 50;

  function matches(text, terms) {
    text = text.toLowerCase();
    for (var i = 0; i < terms.length; i++)
      if (text.indexOf(terms[i]) < 0) return false;
    return true;
  }
  function link(href, text) {
    var a = document.createElement("a");
    a.href = href;
    a.textContent = text;
    return a;
  }
  function filter() {
    var query = input.value.trim().toLowerCase();
    var terms = query ? query.split(/\s+/) : [];
    var shown = 0, found = 0;
    while (hits.firstChild) hits.removeChild(hits.firstChild);
    rows.forEach(function (row) {
      var entry = data[Number(row.getAttribute("data-i"))];
      var show = terms.length === 0;
      if (!show && entry) {
        show = matches(entry[1] + " " + entry[2] + " " + entry[3], terms);
        var fields = entry[4];
        for (var f = 0; f < fields.length; f++) {
          if (!matches(fields[f][0] + " " + fields[f][1], terms)) continue;
          show = true;
          if (++found > MaxHits) continue;
          var item = document.createElement("li");
          item.appendChild(link(entry[0] + "#" + encodeURIComponent(fields[f][2] || fields[f][0]),
                                fields[f][0]));
          var where = document.createElement("span");
          where.className = "where";
          where.textContent = " in " + entry[1] + (fields[f][1] ? ": " + fields[f][1] : "");
          item.appendChild(where);
          hits.appendChild(item);
        }
      }
      row.hidden = !show;
      if (show) shown++;
    });
    status.textContent = terms.length === 0 ? "" :
      shown + " of " + rows.length + (rows.length === 1 ? " table" : " tables") + ", " + found +
      (found === 1 ? " field" : " fields") + (found > MaxHits ? " (the first " + MaxHits + " shown)" : "");
  }
  input.addEventListener("input", filter);
  if (input.value) filter();
})();
)js";

} // namespace tabledoc::doc::siteassets
