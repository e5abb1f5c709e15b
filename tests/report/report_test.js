// `cuewright report` in a real browser: the pages it writes for the bundled
// example and the files in data/, opened in headless Chromium.
//
//   node report_test.js TOOL EXAMPLE DATA_DIR
//
// What the pages show is held against the tool itself: the count and the
// caption shown at a time come from `cuewright at`, the findings from
// `cuewright check --json`. Exits 77 (a skip for ctest) with a message when
// there is no Chromium or no puppeteer-core to drive it.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { findBrowser, loadPuppeteer, launch, open } = require("../../testing/browser.js");

const [tool, example, dataDir] = process.argv.slice(2).map((p) => path.resolve(p));
// The same captions written as WebVTT, beside the SubRip example.
const exampleVtt = example.replace(/\.srt$/, ".vtt");
const chromium = findBrowser();
if (!chromium || !loadPuppeteer()) {
  console.log("SKIP: " + (chromium ? "puppeteer-core is not installed (npm ci in tests/report)" :
    "no Chromium (install the chromium package, or set CUEWRIGHT_CHROMIUM)") +
    "; the report's browser tests did not run");
  process.exit(77);
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), "cuewright-report-test-"));
process.on("exit", () => fs.rmSync(work, { recursive: true, force: true }));

function run(args) {
  const r = spawnSync(tool, args, { encoding: "utf8" });
  if (r.status === null || r.status > 2) throw new Error(args.join(" ") + " exited " + r.status + ": " + r.stderr);
  return r;
}
function checkJson(file) { return JSON.parse(run(["check", "--json", file]).stdout); }

// `cuewright at FILE T` for one time, on a freshly loaded file: the count,
// and the caption's lines ("(empty)" for none) joined by " / ".
function at(file, stamp) {
  const lines = run(["at", file, stamp]).stdout.split("\n");
  const count = Number(/^count (\d+),/m.exec(lines.join("\n"))[1]);
  const first = lines.findIndex((l) => /^\d\d:\d\d:\d\d\.\d\d\d  /.test(l));
  const indent = lines[first].indexOf("  ") + 2;
  const shown = [lines[first].slice(indent)];
  for (let k = first + 1; k < lines.length && lines[k].startsWith(" ".repeat(indent)); k++) {
    shown.push(lines[k].slice(indent));
  }
  return { count, text: shown.join(" / ") };
}

function stamp(ms) {
  const p = (v, w) => String(v).padStart(w, "0");
  return p(Math.floor(ms / 3600000), 2) + ":" + p(Math.floor(ms / 60000) % 60, 2) + ":" +
    p(Math.floor(ms / 1000) % 60, 2) + "," + p(ms % 1000, 3);
}

// The members the schema requires that `value` lacks, by their paths
// (objects and arrays of objects; a type of several kinds is not checked).
const schema = JSON.parse(fs.readFileSync(path.join(__dirname, "..", "..", "docs", "report-data.schema.json"), "utf8"));
function missing(value, rule, at = "") {
  const out = [];
  if (rule.type === "object" || rule.required) {
    for (const key of rule.required || []) if (!(key in value)) out.push(at + "/" + key);
    for (const [key, sub] of Object.entries(rule.properties || {})) {
      if (key in value) out.push(...missing(value[key], sub, at + "/" + key));
    }
  } else if (rule.type === "array" && rule.items && rule.items.type === "object") {
    value.forEach((item, k) => out.push(...missing(item, rule.items, at + "/" + k)));
  } else if (rule.type === "integer" && !Number.isInteger(value)) {
    out.push(at + " (not an integer)");
  } else if (rule.type === "string" && typeof value !== "string") {
    out.push(at + " (not a string)");
  }
  return out;
}

let browser;
test.before(async () => { browser = await launch(chromium); });
test.after(async () => { if (browser) await browser.close(); });

function reportOne(file) {
  const out = path.join(work, path.basename(file) + ".html");
  run(["report", file, "-o", out]);
  return out;
}

// Moves the mouse over the timeline at a time, and gives the time the
// cursor took and its text.
async function hover(page, ms) {
  const box = await (await page.$("#timeline")).boundingBox();
  const x = await page.evaluate((t) => window.cuewright.xForTime(t), ms);
  await page.mouse.move(box.x + x, box.y + 40);
  return page.evaluate(() => ({ ms: window.cuewright.cursorMs, text: document.getElementById("cursor").textContent }));
}

test("a file's page loads offline, draws every caption and says what the actor shows", async () => {
  for (const file of [example, path.join(dataDir, "troubled.srt"), exampleVtt, path.join(dataDir, "troubled.vtt")]) {
    const { page, seen } = await open(browser, reportOne(file));
    const state = await page.evaluate(() => ({ ...window.cuewright }));
    // The page's data has what its documented schema requires.
    const data = await page.$eval("#data", (el) => JSON.parse(el.textContent));
    assert.deepEqual(missing(data, schema), [], file + ": members the schema requires");
    const { count } = at(file, "0");
    assert.equal(state.drawn, count, file + ": bars drawn");
    assert.equal(state.captions, count, file + ": captions in the page");

    // Times from the file: inside a caption, inside an overlap, in a gap,
    // on a start and an end, before the first and after the last. The
    // cursor takes the time nearest the mouse; `at` is asked for that one.
    const times = file === example || file === exampleVtt ? [2000, 8200, 8499, 11000, 6000, 10000, 500, 15000] :
      file.endsWith(".vtt") ? [1500, 2700, 3500, 4500, 7500, 9500, 13000] :
      [1500, 2200, 2700, 5500, 6500, 12500, 13500];
    // Zoomed in, every pixel is a few milliseconds at most.
    await page.click("#zoom-in"); await page.click("#zoom-in");
    for (const t of times) {
      await page.evaluate((ms) => {
        // Bring the time into view before pointing at it: all the captions,
        // and room on either side.
        const c = window.cuewright;
        if (c.xForTime(ms) < 10 || c.xForTime(ms) > 1100) {
          document.getElementById("zoom-fit").click();
          document.getElementById("zoom-out").click();
        }
      }, t);
      await new Promise((r) => setTimeout(r, 20));
      const cursor = await hover(page, t);
      assert.ok(Math.abs(cursor.ms - t) <= 30, "cursor near " + t + ": " + cursor.ms);
      const expected = "at " + stamp(cursor.ms) + " the actor shows: " + at(file, stamp(cursor.ms)).text;
      assert.equal(cursor.text, expected, file + " at " + cursor.ms);
    }
    assert.deepEqual(seen.errors, [], file + ": console errors");
    assert.deepEqual(seen.requests, [], file + ": network requests");
    await page.close();
  }
});

test("the arrow keys step the cursor from start to start, where it says what `at` says", async () => {
  // In stamps.srt the starts are times a 32-bit float holds just below
  // themselves: the actor sees 699 ms at 00:00:00,700.
  for (const file of [example, path.join(dataDir, "troubled.srt"), path.join(dataDir, "stamps.srt"),
    path.join(dataDir, "troubled.vtt")]) {
    const check = checkJson(file);
    const { page } = await open(browser, reportOne(file));
    await page.focus("#timeline");
    const starts = check.captions.map((c) => c.startMs).sort((a, b) => a - b);
    for (const start of starts) {
      await page.keyboard.press("ArrowRight");
      const cursor = await page.evaluate(() => ({ ms: window.cuewright.cursorMs,
        text: document.getElementById("cursor").textContent }));
      assert.equal(cursor.ms, start);
      assert.equal(cursor.text, "at " + stamp(start) + " the actor shows: " + at(file, stamp(start)).text, file);
    }
    await page.close();
  }
});

test("the overlap shows the caption the forward search finds, not the later one", async () => {
  // In the example, captions 3 and 4 overlap from 8.0 s to 8.5 s; from a
  // fresh load the actor searches forward and stays on caption 3.
  const { page } = await open(browser, reportOne(example));
  const text = await page.evaluate(() => window.cuewright.shownAt(8200));
  assert.equal(text, checkJson(example).captions[2].text);
  await page.close();
});

// Clicking each finding of a file's page selects the caption it names.
async function findingsSelect(file) {
  const check = checkJson(file);
  const { page } = await open(browser, reportOne(file));
  await page.waitForFunction(() => window.cuewright.listed);
  const items = await page.$$("#finding-list li");
  assert.equal(items.length, check.findings.length, file);
  let named = 0;
  for (const [k, finding] of check.findings.entries()) {
    // A finding that names no caption selects the one whose block holds its line.
    const holder = check.captions.filter((c) => c.timingLine <= finding.line).pop();
    const expected = finding.captions.length ? finding.captions[0].position : holder && holder.position;
    if (expected === undefined) continue;
    if (finding.captions.length) named++;
    await page.evaluate(() => window.cuewright.select(0));
    await items[k].click();
    const selected = await page.evaluate(() => window.cuewright.selected);
    assert.equal(selected, expected - 1, file + ": " + finding.kind);
    const line = await page.$eval(`#finding-list li[data-finding="${k}"]`, (li) => li.textContent);
    assert.ok(line.includes("line " + finding.line) && line.includes(finding.fix), line);
  }
  assert.ok(named > 0, file + ": some finding names its caption");
  return { check, page };
}

test("a WebVTT file's findings select the cues they name", async () => {
  const { check, page } = await findingsSelect(path.join(dataDir, "troubled.vtt"));
  // The cue that ends before it starts is cue 4; its finding names it.
  assert.ok(check.findings.some((f) => f.kind === "end-not-after-start" && f.captions[0].position === 4));
  await page.close();
});

test("a finding selects its caption, and a caption lists its findings", async () => {
  const file = path.join(dataDir, "troubled.srt");
  const { check, page } = await findingsSelect(file);
  // Clicking caption 5 (index 6, the one that ends before it starts) on
  // the timeline lists the findings that name it.
  await page.click("#zoom-fit");
  const box = await (await page.$("#timeline")).boundingBox();
  const caption = check.captions[4];
  const x = await page.evaluate((t) => window.cuewright.xForTime(t), caption.startMs);
  const y = await page.evaluate(() => 24 + 6 + 4 + 11);
  await page.mouse.click(box.x + x, box.y + y);
  assert.equal(await page.evaluate(() => window.cuewright.selected), 4);
  const listed = await page.$$eval("#caption-findings li", (lis) => lis.map((li) => li.textContent));
  const naming = check.findings.filter((f) => f.captions.some((c) => c.position === 5));
  assert.equal(listed.length, naming.length);
  for (const f of naming) assert.ok(listed.some((l) => l.includes(f.message)), f.message);
  // The arrow keys step by start time from the selected caption.
  await page.keyboard.press("ArrowRight");
  assert.equal(await page.evaluate(() => window.cuewright.selected), 5);
  await page.keyboard.press("ArrowLeft");
  await page.keyboard.press("ArrowLeft");
  assert.equal(await page.evaluate(() => window.cuewright.selected), 3);
  await page.close();
});

test("bars take the colour of their caption's worst finding, in lanes where they overlap", async () => {
  // The example: caption 1 has no finding; captions 3 and 4 overlap (a
  // warning), 4 in the second lane.
  const { page } = await open(browser, reportOne(example));
  const colourAt = (ms, laneNumber) => page.evaluate((t, l) => {
    const canvas = document.getElementById("timeline");
    const y = 24 + 6 + 4 + l * 22 + 1;
    return Array.from(canvas.getContext("2d").getImageData(Math.round(window.cuewright.xForTime(t)), y, 1, 1).data.slice(0, 3));
  }, ms, laneNumber);
  assert.deepEqual(await colourAt(2000, 0), [0x8a, 0x97, 0xa6]);
  assert.deepEqual(await colourAt(7000, 0), [0xe0, 0x7b, 0x00]);
  assert.deepEqual(await colourAt(9000, 1), [0xe0, 0x7b, 0x00]);
  assert.deepEqual(await colourAt(9000, 0), [0xff, 0xff, 0xff], "caption 4 is not in the first lane");
  assert.deepEqual(await colourAt(11000, 0), [0xff, 0xff, 0xff], "the gap is empty");
  await page.close();
});

test("zooming in draws fewer captions, and dragging pans", async () => {
  const { page } = await open(browser, reportOne(example));
  const before = await page.evaluate(() => window.cuewright.drawn);
  const box = await (await page.$("#timeline")).boundingBox();
  await page.mouse.move(box.x + 20, box.y + 40);
  for (let k = 0; k < 6; k++) { await page.mouse.wheel({ deltaY: -300 }); }
  await page.waitForFunction((n) => window.cuewright.drawn < n, {}, before);
  const x = await page.evaluate(() => window.cuewright.xForTime(1000));
  await page.mouse.down();
  await page.mouse.move(box.x + 400, box.y + 40, { steps: 5 });
  await page.mouse.up();
  const moved = await page.evaluate(() => window.cuewright.xForTime(1000));
  assert.ok(moved > x + 300, "dragged right: " + x + " to " + moved);
  await page.close();
});

test("printed, the page is the cue sheet alone, never broken inside a row", async () => {
  for (const file of [path.join(dataDir, "troubled.srt"), path.join(dataDir, "troubled.vtt")]) {
    const check = checkJson(file);
    const { page } = await open(browser, reportOne(file));
    await page.waitForFunction(() => window.cuewright.listed);
    await page.emulateMediaType("print");
    const printed = await page.evaluate(() => {
      const shown = (el) => el.getBoundingClientRect().height > 0 && getComputedStyle(el).display !== "none";
      const row = document.querySelector("#cues tbody tr");
      return { sheet: shown(document.getElementById("sheet")), view: shown(document.getElementById("view")),
        findings: shown(document.getElementById("findings")), header: shown(document.querySelector("header")),
        rows: [...document.querySelectorAll("#cues tbody tr")].map((tr) => [...tr.cells].map((td) => td.textContent)),
        breakInside: getComputedStyle(row).breakInside };
    });
    assert.deepEqual([printed.sheet, printed.view, printed.findings, printed.header], [true, false, false, false]);
    assert.equal(printed.breakInside, "avoid");
    // Each cue's text line by line, as the cue actor shows it for its number
    // ("(empty)" for none).
    const cues = JSON.parse(run(["cues", "--json", file]).stdout).cues;
    const lines = (text) => text === "(empty)" ? "" : text.split(" / ").join("\n");
    assert.deepEqual(printed.rows, check.captions.map((c, k) =>
      [String(cues[k].cue), c.index, stamp(c.startMs), stamp(c.endMs), lines(cues[k].text)]));
    await page.emulateMediaType("screen");
    assert.ok(await page.evaluate(() => document.getElementById("view").getBoundingClientRect().height > 0));
    await page.close();
  }
});

test("a long cue sheet grows as it scrolls into view, and whole before printing", async () => {
  const file = path.join(work, "long.srt");
  const blocks = [];
  for (let i = 1; i <= 2500; i++) blocks.push(i + "\n" + stamp(i * 2000) + " --> " + stamp(i * 2000 + 1500) + "\nLine " + i + "\n");
  fs.writeFileSync(file, blocks.join("\n"));
  const page1 = reportOne(file);
  let { page } = await open(browser, page1);
  const rows = () => page.$$eval("#cues tbody tr", (trs) => trs.length);
  const first = await rows();
  assert.ok(first > 0 && first < 2500, "a first slice: " + first);
  for (let k = 0; k < 20 && (await rows()) < 2500; k++) {
    await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.equal(await rows(), 2500);
  await page.close();
  ({ page } = await open(browser, page1));
  await page.evaluate(() => window.dispatchEvent(new Event("beforeprint")));
  await page.emulateMediaType("print");
  assert.equal(await rows(), 2500);
  assert.equal(await page.$eval("#cue-2500 td.text", (td) => td.textContent), "Line 2500");
  await page.close();
});

test("a folder gives an index of every file, sortable by findings", async () => {
  const folder = path.join(work, "folder");
  fs.mkdirSync(folder);
  for (const f of fs.readdirSync(dataDir)) fs.copyFileSync(path.join(dataDir, f), path.join(folder, f));
  fs.copyFileSync(example, path.join(folder, "rehearsal.srt"));
  fs.writeFileSync(path.join(folder, "notes.txt"), "not a subtitle file\n");
  const out = path.join(work, "folder-report");
  const r = spawnSync(tool, ["report", folder, "--dir", out, "--jobs", "2"], { encoding: "utf8" });
  // A .srt and a .vtt of the same name each get a page of their own.
  const files = fs.readdirSync(folder).filter((f) => /\.(srt|vtt)$/.test(f)).sort();
  assert.ok(files.includes("troubled.srt") && files.includes("troubled.vtt"));
  const checks = files.map((f) => checkJson(path.join(folder, f)));
  assert.equal(r.status, Math.max(...checks.map((c) => c.exitStatus)), "worst file's status");
  assert.equal(r.stderr, "", "no progress line when standard error is not a terminal");

  const { page, seen } = await open(browser, path.join(out, "index.html"));
  const names = () => page.$$eval("#files tbody tr td:first-child", (tds) => tds.map((td) => td.textContent));
  assert.deepEqual(await names(), files);
  await page.click('th[data-key="findings"]');
  const totals = checks.map((c, k) => [files[k], c.summary.errors + c.summary.warnings + c.summary.notes]);
  const byFindings = [...totals].sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0])).map((t) => t[0]);
  assert.deepEqual(await names(), byFindings);
  await page.click('th[data-key="findings"]');
  assert.deepEqual(await names(), [...byFindings].reverse().sort((a, b) =>
    totals.find((t) => t[0] === a)[1] - totals.find((t) => t[0] === b)[1] || a.localeCompare(b)));
  // Every row links to its file's page, which exists and names the file.
  const links = await page.$$eval("#files tbody a", (as) => as.map((a) => [a.textContent, a.href]));
  for (const [name, href] of links) {
    const target = decodeURIComponent(new URL(href).pathname);
    assert.ok(fs.readFileSync(target, "utf8").includes(JSON.stringify(name).slice(1, -1)), name);
  }
  assert.deepEqual(seen.errors, []);
  assert.deepEqual(seen.requests, []);
  await page.close();
});
