// Checks an exported site as its readers meet it: every page valid HTML5 by the Nu HTML
// Checker, every link and anchor resolving, and in Debian's Chromium, opened from file://:
// the search filters the tables as one types, the sort orders them, a link leads to a
// table's page and a field's anchor, and nothing writes an error to the console or opens a
// dialog. With --pictures DIR it takes the pictures of the README instead.
//   node check-site.mjs SITE [--pictures DIR] [--query TEXT]
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, readdirSync, statSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);
const { chromium } = require("playwright-core");

const args = process.argv.slice(2);
const site = resolve(args[0]);
const option = (name) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : undefined;
};
const pictures = option("--pictures");
const query = option("--query") || "cust_id";
const failures = [];
const fail = (text) => failures.push(text);

function filesIn(folder) {
  const found = [];
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) found.push(...filesIn(path));
    else found.push(path);
  }
  return found;
}

function chromiumPath() {
  for (const folder of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const path = join(folder, name);
      if (folder && existsSync(path)) return path;
    }
  }
  throw new Error("chromium is not installed");
}

const decodeHtml = (text) =>
  text.replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&lt;/g, "<")
    .replace(/&gt;/g, ">").replace(/&amp;/g, "&");

function checkLinks(pages) {
  const ids = new Map();
  for (const page of pages) {
    const text = readFileSync(page, "utf8");
    ids.set(page, new Set([...text.matchAll(/ id="([^"]*)"/g)].map((m) => decodeHtml(m[1]))));
  }
  for (const page of pages) {
    const text = readFileSync(page, "utf8");
    for (const match of text.matchAll(/ (?:href|src)="([^"]*)"/g)) {
      const link = decodeHtml(match[1]);
      if (/^(https?:|mailto:)/i.test(link)) continue;
      if (/^[a-z][a-z0-9+.-]*:/i.test(link)) {
        fail(`${relative(site, page)}: a link to another scheme: ${link}`);
        continue;
      }
      const [path, anchor] = link.split("#");
      const target = path ? resolve(dirname(page), decodeURIComponent(path)) : page;
      if (!target.startsWith(site + "/")) fail(`${relative(site, page)}: a link out of the site: ${link}`);
      else if (!existsSync(target)) fail(`${relative(site, page)}: a link to nothing: ${link}`);
      else if (anchor !== undefined && anchor !== "" && target.endsWith(".html")) {
        if (!ids.get(target)?.has(decodeURIComponent(anchor)))
          fail(`${relative(site, page)}: an anchor that is not there: ${link}`);
      }
    }
  }
}

function validate(pages) {
  const jar = join(here, "node_modules", "vnu-jar", "build", "dist", "vnu.jar");
  try {
    execFileSync("java", ["-jar", jar, "--errors-only", "--also-check-css",
      join(site, "assets", "site.css"), ...pages], { stdio: ["ignore", "pipe", "pipe"] });
  } catch (error) {
    fail("the Nu HTML Checker found errors:\n" + String(error.stderr || error.stdout || error));
  }
}

async function inBrowser() {
  const root = process.getuid && process.getuid() === 0;
  const browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: root ? ["--no-sandbox"] : [],
  });
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const page = await context.newPage();
    page.on("console", (message) => {
      if (message.type() === "error" || message.type() === "warning")
        fail(`console ${message.type()}: ${message.text()}`);
    });
    page.on("pageerror", (error) => fail(`script error: ${error.message}`));
    page.on("dialog", async (dialog) => {
      fail(`a dialog opened: ${dialog.message()}`);
      await dialog.dismiss();
    });
    page.on("request", (request) => {
      if (!request.url().startsWith("file:")) fail(`a request to elsewhere: ${request.url()}`);
    });
    await page.goto(pathToFileURL(join(site, "index.html")).href);
    const rows = page.locator("#tables tbody tr");
    const total = await rows.count();
    if (total < 2) fail(`the index lists ${total} tables`);
    await page.waitForSelector("#q", { state: "visible" });

    if (pictures) {
      await page.screenshot({ path: join(pictures, "site-index.png") });
    }

    // Sorting by the number of fields puts them in order.
    await page.click("#tables thead th:nth-child(5) button");
    const fields = await page.$$eval("#tables tbody tr td:nth-child(5)",
      (cells) => cells.map((cell) => Number(cell.textContent)));
    if (fields.some((value, i) => i > 0 && value < fields[i - 1]))
      fail(`sorting by fields gave ${fields.join(", ")}`);
    const sorted = await page.getAttribute("#tables thead th:nth-child(5)", "aria-sort");
    if (sorted !== "ascending") fail(`the sorted column says aria-sort="${sorted}"`);

    // Typing filters the rows and lists the fields found.
    await page.fill("#q", "");
    await page.type("#q", query, { delay: 20 });
    const shown = await page.locator("#tables tbody tr:not([hidden])").count();
    if (shown === 0 || shown >= total) fail(`searching "${query}" shows ${shown} of ${total} rows`);
    const hits = page.locator("#hits li a");
    if ((await hits.count()) === 0) fail(`searching "${query}" lists no field`);
    const status = await page.textContent("#search-status");
    if (!/of \d+ tables?/.test(status)) fail(`the search says "${status}"`);
    if (pictures) await page.screenshot({ path: join(pictures, "site-search.png") });

    // A field found leads to its row on its table's page.
    const fieldName = (await hits.first().textContent()).trim();
    await hits.first().click();
    await page.waitForLoadState("load");
    const target = await page.evaluate(() => {
      const row = document.querySelector(":target");
      return row ? row.querySelector("th").textContent : null;
    });
    if (target !== fieldName) fail(`the field's link led to "${target}", not "${fieldName}"`);
    const h1 = await page.locator("h1").count();
    if (h1 !== 1) fail(`a table's page has ${h1} h1 elements`);
    if (pictures) {
      await page.evaluate(() => window.scrollTo(0, 0));
      await page.screenshot({ path: join(pictures, "site-table.png") });
    }

    // The keys of a table and the relations of all, where the sample shop is in the site.
    if (pictures && existsSync(join(site, "INVOICES.DBF.html"))) {
      const back = page.url();
      await page.goto(pathToFileURL(join(site, "INVOICES.DBF.html")).href);
      await page.locator("main").screenshot({ path: join(pictures, "site-keys.png") });
      await page.goto(pathToFileURL(join(site, "index.html")).href);
      await page.locator("section:has(> h2:text-is('Relations'))")
        .screenshot({ path: join(pictures, "site-relations.png") });
      await page.goto(back);
    }

    // And back: the index, then a table's link from the list.
    await page.click("header nav a");
    await page.waitForLoadState("load");
    const first = page.locator("#tables tbody tr:not([hidden]) td.path a").first();
    const name = (await first.textContent()).trim();
    await first.click();
    await page.waitForLoadState("load");
    const title = (await page.textContent("h1")).trim();
    if (!name.endsWith(title)) fail(`the link to ${name} led to a page titled ${title}`);
    const anchor = page.locator("table.fields tbody th a").first();
    await anchor.click();
    const hash = await page.evaluate(() => decodeURIComponent(location.hash.slice(1)));
    const id = await page.evaluate(() => document.querySelector(":target")?.id);
    if (!hash || hash !== id) fail(`the field anchor #${hash} is not the row's (${id})`);

    // On a phone nothing is wider than the screen but the tables, which scroll.
    const phone = await browser.newContext({ viewport: { width: 375, height: 740 }, isMobile: true });
    const small = await phone.newPage();
    await small.goto(pathToFileURL(join(site, "index.html")).href);
    const wide = await small.evaluate(() => document.documentElement.scrollWidth);
    if (wide > 380) fail(`the index is ${wide} pixels wide on a phone`);
    await phone.close();
  } finally {
    await browser.close();
  }
}

const pages = filesIn(site).filter((path) => path.endsWith(".html"));
if (!pictures) {
  checkLinks(pages);
  validate(pages);
}
await inBrowser();
if (failures.length > 0) {
  console.error(failures.join("\n"));
  process.exit(1);
}
console.log(`${pages.length} pages checked`);
