// The figures of `cuewright report` against its targets:
//   - a 150,000-caption file (82 hours): the page opens and draws in headless Chromium
//     in under 2 s (from navigation to the page's `ready` flag), and is at
//     most 3 times the size of the subtitle file;
//   - a folder of 1,000 files of about 100 KB: reported in under 20 s on 2
//     cores (the run is pinned to two processors where taskset exists).
//
//   node bench/report/report_bench.js TOOL [WORK_DIR]
//
// The files are made here, with a fixed seed: captions of one to five
// to 2.5 seconds, an overlap now and then, tags in some.
"use strict";
const { spawnSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { findBrowser, launch, open } = require("../../testing/browser.js");

const tool = path.resolve(process.argv[2] || "build/native/cuewright");
const work = process.argv[3] ? path.resolve(process.argv[3]) : fs.mkdtempSync(path.join(os.tmpdir(), "cuewright-bench-"));
fs.mkdirSync(work, { recursive: true });

let seed = 12345;
function random() { seed = (seed * 1103515245 + 12345) % 2147483648; return seed / 2147483648; }
function stamp(ms) {
  const p = (v, w) => String(v).padStart(w, "0");
  return p(Math.floor(ms / 3600000), 2) + ":" + p(Math.floor(ms / 60000) % 60, 2) + ":" +
    p(Math.floor(ms / 1000) % 60, 2) + "," + p(ms % 1000, 3);
}
const words = "the a house light door stage curtain actor lantern night voice we are not alone who left it burning".split(" ");
function line() {
  const n = 4 + Math.floor(random() * 6);
  let s = [];
  for (let k = 0; k < n; k++) s.push(words[Math.floor(random() * words.length)]);
  return s.join(" ");
}
// A SubRip file of `count` captions; about one in 50 overlaps the next.
function subrip(count) {
  const out = [];
  let t = 1000;
  for (let i = 1; i <= count; i++) {
    const length = 800 + Math.floor(random() * 1700);
    let text = line();
    if (random() < 0.4) text += "\n" + (random() < 0.3 ? "<i>" + line() + "</i>" : line());
    out.push(i + "\n" + stamp(t) + " --> " + stamp(t + length) + "\n" + text + "\n");
    t += random() < 0.02 ? Math.floor(length / 2) : length + 50 + Math.floor(random() * 550);
  }
  return out.join("\n");
}

function timed(args, pin) {
  const command = pin && spawnSync("taskset", ["--version"]).status === 0 ? ["taskset", ["-c", "0,1", tool, ...args]] :
    [tool, args];
  const started = process.hrtime.bigint();
  const r = spawnSync(command[0], command[1], { encoding: "utf8", maxBuffer: 1 << 26 });
  const seconds = Number(process.hrtime.bigint() - started) / 1e9;
  if (r.status === null || r.status > 2) throw new Error(args.join(" ") + " exited " + r.status + ": " + r.stderr);
  return seconds;
}
const verdict = (ok) => (ok ? "met" : "MISSED");

(async () => {
  const big = path.join(work, "big.srt");
  fs.writeFileSync(big, subrip(150000));
  const bigPage = path.join(work, "big.html");
  const writeSeconds = timed(["report", big, "-o", bigPage]);
  const ratio = fs.statSync(bigPage).size / fs.statSync(big).size;

  const folder = path.join(work, "folder");
  fs.mkdirSync(folder, { recursive: true });
  let total = 0;
  for (let k = 0; k < 1000; k++) {
    const text = subrip(1300);
    total += text.length;
    fs.writeFileSync(path.join(folder, "film-" + String(k).padStart(4, "0") + ".srt"), text);
  }
  const folderSeconds = timed(["report", folder, "--dir", path.join(work, "folder-report"), "--jobs", "2"], true);

  let drawSeconds = null, pageSeconds = null, drawn = null, zoomMs = null;
  const chromium = findBrowser();
  if (chromium) {
    const browser = await launch(chromium);
    const started = Date.now();
    const { page } = await open(browser, bigPage, "domcontentloaded");
    pageSeconds = (Date.now() - started) / 1000;
    ({ readyMs: drawSeconds, drawn } = await page.evaluate(() => window.cuewright));
    drawSeconds /= 1000;
    // Zoom steps at the full view, every caption in it, each to its next frame.
    const box = await (await page.$("#timeline")).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + 40);
    const zoomStarted = Date.now();
    for (let k = 0; k < 10; k++) {
      await page.mouse.wheel({ deltaY: k % 2 ? -100 : 100 });
      await page.evaluate(() => new Promise(requestAnimationFrame));
    }
    zoomMs = (Date.now() - zoomStarted) / 10;
    await browser.close();
  }

  console.log("cuewright report, " + os.cpus().length + " processors here");
  console.log(`  150,000 captions (${(fs.statSync(big).size / 1e6).toFixed(1)} MB): report written in ${writeSeconds.toFixed(2)} s`);
  console.log(`    page size ${ratio.toFixed(2)} x the file's (target <= 3): ${verdict(ratio <= 3)}`);
  if (drawSeconds === null) {
    console.log("    draw time: not measured, no Chromium");
  } else {
    console.log(`    opened and drawn (${drawn} bars) in ${drawSeconds.toFixed(2)} s from navigation to ready ` +
      `(target < 2 s): ${verdict(drawSeconds < 2)}; ${pageSeconds.toFixed(2)} s as the driver waits`);
    console.log(`    a zoom step at the full view, to the next frame: ${zoomMs.toFixed(0)} ms (with the driver's round trips)`);
  }
  console.log(`  1,000 files of ${(total / 1000 / 1000).toFixed(0)} KB on average: ${folderSeconds.toFixed(2)} s ` +
    `with --jobs 2 on 2 processors (target < 20 s): ${verdict(folderSeconds < 20)}`);
  if (!process.argv[3]) fs.rmSync(work, { recursive: true, force: true });
})();
