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
  // Each file's verdict in words, as check's status gives it, and their tally.
  const kRow = { 0: "\u2713 ready to play", 1: "! needs work", 2: "\u2715 will not play" };
  const verdicts = await page.$$eval("#files tbody tr", (trs) => trs.map((tr) => [tr.cells[0].textContent, tr.cells[1].textContent]));
  for (const [name, words] of verdicts) assert.equal(words, kRow[checks[files.indexOf(name)].exitStatus], name);
  const tally = await page.$eval("#summary", (el) => el.textContent);
  for (const [status, words] of Object.entries(kRow)) {
    const k = checks.filter((c) => c.exitStatus === Number(status)).length;
    assert.ok(tally.includes(k + " " + words.slice(2)), tally);
  }
  // Sorted from the keyboard by verdict: the worst first.
  await page.focus('th[data-key="verdict"] button');
  await page.keyboard.press("Enter");
  const worstFirst = files.map((f, k) => [f, checks[k].exitStatus]).sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0])).map((t) => t[0]);
  assert.deepEqual(await names(), worstFirst);
  assert.deepEqual(seen.errors, []);
  assert.deepEqual(seen.requests, []);
  await page.close();
});

// The words a page gives check's exit status, first thing on the page.
const kVerdict = { 0: "Ready to play", 1: "Plays, but needs work", 2: "Will not play" };
const fixData = path.join(dataDir, "..", "..", "cli", "data", "fix");

// What `cuewright fix --dry-run --json` says it would do: the kinds it
// repairs and the warnings and errors it leaves, or that it refuses.
function fixPlan(file) {
  const r = spawnSync(tool, ["fix", "--dry-run", "--json", file], { encoding: "utf8" });
  const plan = JSON.parse(r.stdout || "{}");
  if (plan.refused !== undefined || !plan.applied) return { refused: true, applied: [], remaining: [] };
  // A repair of a later pass (a block made whole shows its missing blank
  // line) is the fix of the finding whose lines it changes, of any kind.
  return { refused: false, applied: plan.applied.map((a) => (a.pass > 1 ? "*" : a.kind)),
    remaining: plan.remaining.filter((a) => a.severity !== "note").map((a) => a.kind) };
}
// Whether every kind of `some` is in `all`, as many times ("*" in `all`
// stands for any kind).
function within(some, all) {
  const left = [...all];
  for (const k of some) {
    let at = left.indexOf(k);
    if (at < 0) at = left.indexOf("*");
    if (at < 0) return false;
    left.splice(at, 1);
  }
  return true;
}
async function verdictOf(page) {
  return page.evaluate(() => ({
    words: document.getElementById("verdict-words").textContent,
    steps: [...document.querySelectorAll("#steps > li > b")].map((b) => b.textContent.trim()),
    commands: [...document.querySelectorAll("#steps .cmd code")].map((c) => c.textContent),
    byFix: [...document.querySelectorAll("#finding-list li")].filter((li) => li.querySelector(".tag.by-fix"))
      .map((li) => li.querySelector(".kind").textContent.slice(1, -1)),
    byHand: [...document.querySelectorAll("#finding-list li")].filter((li) => /by hand$/.test(li.querySelector(".fix")?.textContent))
      .map((li) => li.querySelector(".kind").textContent.slice(1, -1)),
  }));
}

// A WebVTT file in an 8-bit encoding, which fix does not convert.
function latinVtt() {
  const file = path.join(work, "latin.vtt");
  fs.writeFileSync(file, Buffer.concat([Buffer.from("WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nCaf"), Buffer.from([0xe9]),
    Buffer.from(" cr"), Buffer.from([0xe8]), Buffer.from("me\n")]));
  return file;
}

test("the verdict says what check's status means, and the steps what fix would do", async () => {
  const files = [example, path.join(dataDir, "clean.srt"), path.join(dataDir, "troubled.srt"), path.join(dataDir, "troubled.vtt"),
    ...["cp1252.srt", "utf16.srt", "index.srt", "unrepairable.srt", "hundredths.vtt", "subrip-named.vtt"].map((f) => path.join(fixData, f)),
    latinVtt()];
  for (const file of files) {
    const check = checkJson(file);
    const plan = fixPlan(file);
    const { page, seen } = await open(browser, reportOne(file));
    await page.waitForFunction(() => window.cuewright.listed);
    const v = await verdictOf(page);
    assert.equal(v.words, kVerdict[check.exitStatus], file);
    if (check.exitStatus === 0) {
      assert.deepEqual(v.steps, ["Nothing to do."], file);
      continue;
    }
    // The repair step stands where fix repairs what the page marks, and
    // only there; what fix leaves, the page leaves to a person.
    assert.equal(v.steps.includes("Repair with cuewright fix."), !plan.refused && v.byFix.length > 0, file + ": " + v.steps);
    assert.ok(within(v.byFix, plan.applied), file + ": marked " + v.byFix + ", fix applies " + plan.applied);
    assert.ok(within(plan.remaining, v.byHand), file + ": fix leaves " + plan.remaining + ", by hand " + v.byHand);
    // An 8-bit file whose encoding check leaves to the user to name.
    if (check.findings.some((f) => f.kind === "invalid-utf-8" && !f.fix.includes("(cuewright fix does this"))) {
      assert.ok(v.steps[0].startsWith("Name the file's encoding"), file + ": " + v.steps);
      // The command the page gives is fix's for SubRip; fix converts no WebVTT file.
      const named = v.commands.find((c) => c.startsWith("cuewright fix --encoding NAME --in-place "));
      assert.equal(Boolean(named), file.endsWith(".srt"), file + ": " + v.commands);
      if (named) {
        const copy = path.join(work, "named-" + path.basename(file));
        fs.copyFileSync(file, copy);
        const r = spawnSync(tool, named.replace("NAME", "WINDOWS-1252").split(" ").slice(1, -1).concat(copy), { encoding: "utf8" });
        assert.ok(r.status <= 1, named + ": " + r.stderr);
        assert.ok(fs.readFileSync(copy, "utf8").includes("Café “crème” – naïve."), "converted as named");
      }
    }
    assert.equal(v.steps[v.steps.length - 1], "Check again.", file);
    assert.deepEqual(seen.errors, [], file);
    await page.close();
  }
});

test("the commands on the page paste into the shell as they stand, whatever the file's name", async () => {
  // A name the shell would split or expand, given from the folder it is in.
  const name = "-it's a $HOME & <b> show.srt";
  const folder = path.join(work, "paste");
  fs.mkdirSync(folder);
  fs.copyFileSync(path.join(dataDir, "troubled.srt"), path.join(folder, name));
  const out = path.join(folder, "page.html");
  spawnSync(tool, ["report", "./" + name, "-o", out], { cwd: folder, encoding: "utf8" });
  const { page } = await open(browser, out);
  assert.equal(await page.$eval("#name", (h) => h.textContent), name);
  const v = await verdictOf(page);
  // "copy" leaves the command selected, as the clipboard gets it.
  const copied = await page.evaluate(() => {
    const row = document.querySelector("#steps .cmd");
    row.querySelector("button").click();
    return [getSelection().toString(), row.querySelector("code").textContent];
  });
  assert.equal(copied[0], copied[1]);
  await page.close();
  const shell = (command) => spawnSync("sh", ["-c", command], { cwd: folder, encoding: "utf8",
    env: { ...process.env, PATH: path.dirname(tool) + path.delimiter + process.env.PATH } });
  const before = fs.readFileSync(path.join(folder, name));
  const [dryRun, inPlace, again] = v.commands;
  assert.match(dryRun, /^cuewright fix --dry-run /);
  const seen = shell(dryRun);
  // fix's status: 1, since it leaves three findings to a person.
  assert.equal(seen.status, 1, dryRun + ": " + seen.stderr);
  assert.ok(seen.stdout.includes("00:00:07,000 --> 00:00:08,000"), "the diff of the timing line");
  assert.deepEqual(fs.readFileSync(path.join(folder, name)), before, "a dry run writes nothing");
  const checked = shell(again);
  assert.equal(checked.status, checkJson(path.join(folder, name)).exitStatus, again);
  assert.ok(checked.stdout.startsWith("check "), checked.stdout);
  assert.equal(shell(inPlace).status, 1, inPlace);
  assert.deepEqual(fs.readFileSync(path.join(folder, name + ".orig")), before, "the original kept");
  assert.deepEqual(checkJson(path.join(folder, name)).findings.filter((f) => f.fix.includes("(cuewright fix does this")), [],
    "nothing left that fix repairs");
});

// The contrast of two CSS colours "rgb(r, g, b)", as the web's accessibility
// guidelines measure it (at least 4.5 for text).
function contrast(a, b) {
  const lum = (c) => {
    const [r, g, bl] = c.match(/[\d.]+/g).slice(0, 3).map((v) => {
      v /= 255; return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4);
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * bl;
  };
  const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

test("in the light and the dark scheme, text stands out from its ground and the timeline follows", async () => {
  const { page } = await open(browser, reportOne(path.join(dataDir, "troubled.srt")));
  for (const scheme of ["light", "dark"]) {
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: scheme }]);
    await new Promise((r) => setTimeout(r, 50));
    const seen = await page.evaluate(() => {
      // The colour an element's text is drawn on: the first ground behind it that is not transparent.
      const ground = (el) => {
        for (; el; el = el.parentElement) {
          const bg = getComputedStyle(el).backgroundColor;
          if (!/rgba\(.*, 0\)$/.test(bg) && bg !== "transparent") return bg;
        }
        return "rgb(255, 255, 255)";
      };
      const sel = ["#finding-list .sev-error", "#finding-list .sev-warning", "#finding-list .kind", "#finding-list .effect",
        "#verdict .mark", "#verdict-why", ".facts", "#legend", "#cues td.text", ".tag.by-fix", "#where"];
      const pairs = sel.map((s) => { const el = document.querySelector(s); return [s, getComputedStyle(el).color, ground(el)]; });
      const canvas = document.getElementById("timeline");
      const empty = Array.from(canvas.getContext("2d").getImageData(Math.round(window.cuewright.xForTime(11000)), 60, 1, 1).data.slice(0, 3));
      return { pairs, empty, panel: getComputedStyle(document.getElementById("view")).backgroundColor };
    });
    for (const [sel, fg, bg] of seen.pairs) {
      assert.ok(contrast(fg, bg) >= 4.5, scheme + ": " + sel + " " + fg + " on " + bg + ": " + contrast(fg, bg).toFixed(2));
    }
    // The timeline's ground is the panel's.
    assert.equal("rgb(" + seen.empty.join(", ") + ")", seen.panel, scheme + ": the timeline's ground");
  }
  await page.close();
});

test("at a phone's width nothing spills out sideways, and the cue sheet reads one cue a block", async () => {
  const long = path.join(work, "a-very-long-file-name-for-a-festival-screening-with-no-spaces-at-all-in-it.srt");
  fs.copyFileSync(path.join(dataDir, "troubled.srt"), long);
  const folder = path.join(work, "phone");
  fs.mkdirSync(folder);
  fs.copyFileSync(long, path.join(folder, path.basename(long)));
  fs.copyFileSync(example, path.join(folder, "rehearsal.srt"));
  const out = path.join(work, "phone-report");
  spawnSync(tool, ["report", folder, "--dir", out], { encoding: "utf8" });
  for (const file of [reportOne(long), path.join(out, "index.html")]) {
    const { page } = await open(browser, file);
    await page.setViewport({ width: 390, height: 800 });
    await new Promise((r) => setTimeout(r, 50));
    const widths = await page.evaluate(() => ({ page: document.documentElement.scrollWidth, view: innerWidth,
      cue: document.querySelector("#cues tbody tr") && document.querySelector("#cues tbody tr").getBoundingClientRect().right,
      fit: window.cuewright.xForTime ? [window.cuewright.xForTime(1000), window.cuewright.xForTime(14000)] : null,
      canvas: document.getElementById("timeline") && document.getElementById("timeline").clientWidth }));
    assert.ok(widths.page <= widths.view, file + ": the page is " + widths.page + " px wide in " + widths.view);
    if (widths.cue !== null) assert.ok(widths.cue <= widths.view, "a cue's row ends at " + widths.cue);
    // The timeline, fitted, still shows every caption once the window is narrow.
    if (widths.fit) assert.ok(widths.fit[0] >= 0 && widths.fit[1] <= widths.canvas, "fitted: " + widths.fit + " in " + widths.canvas);
    await page.close();
  }
});

test("everything a mouse does, the keyboard does", async () => {
  const file = path.join(dataDir, "troubled.srt");
  const check = checkJson(file);
  const { page } = await open(browser, reportOne(file));
  await page.waitForFunction(() => window.cuewright.listed);
  // A finding takes the focus with Tab and is chosen with Enter.
  const k = check.findings.findIndex((f) => f.kind === "end-not-after-start");
  await page.focus(`#finding-list li[data-finding="${k}"]`);
  await page.keyboard.press("Tab");
  await page.keyboard.down("Shift"); await page.keyboard.press("Tab"); await page.keyboard.up("Shift");
  assert.equal(await page.evaluate(() => document.activeElement.dataset.finding), String(k));
  await page.keyboard.press("Enter");
  assert.equal(await page.evaluate(() => window.cuewright.selected), check.findings[k].captions[0].position - 1);
  // The filters are buttons.
  await page.focus('#filters button[data-filter="error"]');
  await page.keyboard.press("Enter");
  const listed = await page.$$eval("#finding-list li", (lis) => lis.map((li) => li.querySelector(".kind").textContent));
  assert.deepEqual(listed, check.findings.filter((f) => f.severity === "error").map((f) => "[" + f.kind + "]"));
  // On the timeline: Home and End, + and - (zoom about the middle).
  await page.focus("#timeline");
  await page.keyboard.press("End");
  const last = check.captions.reduce((a, c) => (c.startMs >= a.startMs ? c : a));
  assert.equal(await page.evaluate(() => window.cuewright.selected), last.position - 1);
  await page.keyboard.press("Home");
  const first = check.captions.reduce((a, c) => (c.startMs < a.startMs ? c : a));
  assert.equal(await page.evaluate(() => window.cuewright.selected), first.position - 1);
  const span = () => page.evaluate(() => window.cuewright.xForTime(10000) - window.cuewright.xForTime(0));
  const before = await span();
  await page.keyboard.press("+");
  assert.ok(Math.abs(await span() - 2 * before) < 1, "+ zooms in twice");
  await page.keyboard.press("-");
  assert.ok(Math.abs(await span() - before) < 1, "- zooms out again");
  await page.close();
});

test("severity shows in a pattern as well as in colour", async () => {
  // troubled.srt: caption 1 (first lane) has a warning, caption 3 (third
  // lane) an error; each bar is sampled along its foot.
  const { page } = await open(browser, reportOne(path.join(dataDir, "troubled.srt")));
  const foot = (from, to, laneNumber) => page.evaluate((a, b, l) => {
    const c = window.cuewright;
    const x0 = Math.ceil(c.xForTime(a)) + 2, x1 = Math.floor(c.xForTime(b)) - 3;
    const y = 24 + 6 + 4 + l * 22 + 17;
    const pixels = document.getElementById("timeline").getContext("2d").getImageData(x0, y, x1 - x0, 1).data;
    const seen = new Set();
    for (let k = 0; k < pixels.length; k += 4) seen.add(pixels.slice(k, k + 3).join());
    return seen.size;
  }, from, to, laneNumber);
  assert.equal(await foot(1000, 2000, 0), 1, "a warning's bar is plain");
  assert.ok(await foot(3000, 6000, 2) > 1, "an error's bar is striped");
  await page.close();
});

test("right-to-left lines read from the right in the cue sheet", async () => {
  const file = path.join(work, "rtl.srt");
  fs.writeFileSync(file, "1\n00:00:01,000 --> 00:00:03,000\nשלום, מה שלומך?\nThen English.\n");
  const { page } = await open(browser, reportOne(file));
  const edges = await page.evaluate(() => {
    const td = document.querySelector("#cue-1 td.text");
    const range = document.createRange();
    const text = td.firstChild;
    const line = text.textContent.indexOf("\n");
    range.setStart(text, 0); range.setEnd(text, line);
    const hebrew = range.getBoundingClientRect();
    range.setStart(text, line + 1); range.setEnd(text, text.textContent.length);
    const english = range.getBoundingClientRect();
    const box = td.getBoundingClientRect(), pad = parseFloat(getComputedStyle(td).paddingRight);
    return { hebrewRight: hebrew.right, englishLeft: english.left, right: box.right - pad, left: box.left + parseFloat(getComputedStyle(td).paddingLeft) };
  });
  assert.ok(Math.abs(edges.hebrewRight - edges.right) < 2, "the Hebrew line ends at the cell's right: " + JSON.stringify(edges));
  assert.ok(Math.abs(edges.englishLeft - edges.left) < 2, "the English line starts at its left: " + JSON.stringify(edges));
  await page.close();
});
