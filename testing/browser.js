// Opens pages in the system's Chromium, headless, through puppeteer-core:
// shared by the report's browser tests, its benchmark and the screenshot
// script. puppeteer-core is the one `npm ci` installs in tests/report.
//
// The browser is the one named by CUEWRIGHT_CHROMIUM, or `chromium` (then
// `chromium-browser`) on PATH. findBrowser() returns null when there is none,
// so that a caller can say so and skip.
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { pathToFileURL } = require("node:url");

function findBrowser() {
  const named = process.env.CUEWRIGHT_CHROMIUM;
  if (named) return fs.existsSync(named) ? named : null;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (_) { /* not here */ }
    }
  }
  return null;
}

function loadPuppeteer() {
  try {
    return require(require.resolve("puppeteer-core", { paths: [path.join(__dirname, "..", "tests", "report")] }));
  } catch (_) {
    return null;
  }
}

// A headless browser with a profile of its own, removed by close().
async function launch(executablePath) {
  const puppeteer = loadPuppeteer();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "cuewright-chromium-"));
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile];
  // The sandbox cannot start as root; elsewhere it stays on.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath, args, headless: true, pipe: true,
    defaultViewport: { width: 1200, height: 800 } });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Opens a local file and waits for the page's `ready` flag (after the
// navigation's `waitUntil` event, "load" by default); `seen` collects the page's console errors, uncaught
// exceptions and every request other than the file itself.
async function open(browser, file, waitUntil = "load") {
  const page = await browser.newPage();
  const url = pathToFileURL(path.resolve(file)).href;
  const seen = { errors: [], requests: [] };
  page.on("console", (m) => { if (m.type() === "error") seen.errors.push(m.text()); });
  page.on("pageerror", (e) => seen.errors.push(String(e)));
  page.on("request", (r) => { if (r.url() !== url) seen.requests.push(r.url()); });
  await page.goto(url, { waitUntil, timeout: 60000 });
  await page.waitForFunction(() => window.cuewright && window.cuewright.ready, { timeout: 60000 });
  return { page, seen };
}

module.exports = { findBrowser, loadPuppeteer, launch, open };
