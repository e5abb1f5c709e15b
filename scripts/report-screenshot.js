// Makes docs/report-screenshot.png, the README's picture of a report page:
// the bundled example's page in headless Chromium, its overlap's finding
// chosen and the cursor inside the overlap.
//
//   node scripts/report-screenshot.js [TOOL]    (default build/native/cuewright)
"use strict";
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { findBrowser, launch, open } = require("../testing/browser.js");

const root = path.join(__dirname, "..");
const tool = path.resolve(process.argv[2] || path.join(root, "build", "native", "cuewright"));
const chromium = findBrowser();
if (!chromium) {
  console.error("report-screenshot: no Chromium (install the chromium package, or set CUEWRIGHT_CHROMIUM)");
  process.exit(1);
}

(async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "cuewright-shot-"));
  const page = path.join(work, "rehearsal.html");
  // check's exit status 1 (a warning) is what the example is for.
  try {
    execFileSync(tool, ["report", "examples/rehearsal.srt", "-o", page], { cwd: root, stdio: "inherit" });
  } catch (e) {
    if (e.status !== 1) throw e;
  }
  const browser = await launch(chromium);
  const { page: tab } = await open(browser, page);
  await tab.setViewport({ width: 1000, height: 900, deviceScaleFactor: 1 });
  await tab.waitForFunction(() => window.cuewright.listed);
  await tab.click("#finding-list li");
  const box = await (await tab.$("#timeline")).boundingBox();
  const x = await tab.evaluate(() => window.cuewright.xForTime(8200));
  await tab.mouse.move(box.x + x, box.y + 40);
  await new Promise((r) => setTimeout(r, 100));
  const out = path.join(root, "docs", "report-screenshot.png");
  await tab.screenshot({ path: out, clip: { x: 0, y: 0, width: 1000, height: 760 } });
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
  console.log("wrote " + path.relative(process.cwd(), out));
})();
