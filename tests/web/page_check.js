#!/usr/bin/env node
// Plays the web build in headless Chromium, as a phone would, and checks what a player sees.
//
//   node tests/web/page_check.js BUILD_WEB_DIR [--shots DIR]
//
// Serves BUILD_WEB_DIR on 127.0.0.1, then, in a phone-sized touch page:
//   0. a first level as a player plays it: touches on level 0's stored winning schedule at fixed
//      frames win on the native frame, the coins are paid, the interstitial closes, a draw gives
//      a skin, NEXT builds level 1, and all of it is there after a reload;
//   1. the title is drawn (a real picture: many colours, the logo's area not empty), START and
//      the kick button take touch taps (after the page was turned and resized: the canvas
//      takes each new size and the game lays out again) and the character leaves the ground;
//      no console error;
//   2. a save written in one load is there after a reload with the same browser profile, and
//      the page starts again with the network gone (the service worker's copy);
//   3. with IndexedDB taken away, the page shows the "progress can't be saved" notice and plays.
// Prints the figures: start to first frame and where its time went, frame times in a level (the
// browser's intervals and the game's own time in each), the longest frame when the skin panel
// opens. Talks to Chromium over its debugging pipe; needs nothing from npm.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const dir = path.resolve(process.argv[2] || 'build-web');
const shotsAt = process.argv.indexOf('--shots');
const shots = shotsAt > 0 ? path.resolve(process.argv[shotsAt + 1]) : null;
const W = 390, H = 844, DPR = 2;  // a common phone, portrait
// Where the buttons are at this size, as fractions of the page (from the game's layout).
const START = [0.5, 0.82], KICK = [0.5, 0.855], SKINS = [0.86, 0.72];
const AD_CLOSE = [0.906, 0.05], CLEAR_SKINS = [0.106, 0.727], BUY = [0.262, 0.936], NEW_SKIN_OK = [0.5, 0.695];
const PANEL_CLOSE = [0.906, 0.0625], NEXT = [0.5, 0.809];
// A player's first level, frame by frame at 1/60 s: level 0's stored winning schedule
// (content/levels/schedules.txt: START at 1, kicks at 33 83 139 177, the win on frame 239),
// then the interstitial's close, a skin draw on the complete screen and NEXT.
const FIRST_LEVEL = [[1, START], [33, KICK], [83, KICK], [139, KICK], [177, KICK], [420, AD_CLOSE],
  [510, CLEAR_SKINS], [570, BUY], [630, NEW_SKIN_OK], [690, PANEL_CLOSE], [750, NEXT]];
const FIRST_LEVEL_WIN_FRAME = 239;

const failures = [];
function check(ok, what) {
  console.log((ok ? 'ok   ' : 'FAIL ') + what);
  if (!ok) failures.push(what);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- a static server for the build, with the types a browser wants
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml' };
function serve() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(dir, name);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((r) => server.listen(0, '127.0.0.1', () => r(server)));
}

// ---- Chromium over --remote-debugging-pipe (NUL-separated JSON messages on fds 3 and 4)
function chromium(profile) {
  const args = ['--headless', '--remote-debugging-pipe', `--user-data-dir=${profile}`,
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu-sandbox',
    '--disable-background-networking', '--disable-component-update', '--disable-default-apps',
    '--disable-sync', '--no-first-run', '--no-default-browser-check', '--disable-extensions',
    '--metrics-recording-only', '--disable-breakpad', '--mute-audio', '--autoplay-policy=no-user-gesture-required',
    `--window-size=${W},${H}`, 'about:blank'];
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
  const bin = process.env.CHROMIUM || '/usr/bin/chromium';
  const proc = spawn(bin, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  const out = proc.stdio[3], inp = proc.stdio[4];
  let id = 0, buf = '';
  const pending = new Map(), listeners = [];
  inp.on('data', (d) => {
    buf += d;
    let i;
    while ((i = buf.indexOf('\0')) >= 0) {
      const msg = JSON.parse(buf.slice(0, i));
      buf = buf.slice(i + 1);
      if (msg.id && pending.has(msg.id)) {
        const { resolve, reject } = pending.get(msg.id);
        pending.delete(msg.id);
        if (msg.error) reject(new Error(JSON.stringify(msg.error)));
        else resolve(msg.result);
      } else if (msg.method) {
        for (const l of listeners) l(msg);
      }
    }
  });
  const send = (method, params = {}, sessionId) => new Promise((resolve, reject) => {
    const m = { id: ++id, method, params };
    if (sessionId) m.sessionId = sessionId;
    pending.set(m.id, { resolve, reject });
    out.write(JSON.stringify(m) + '\0');
  });
  return { proc, send, on: (f) => listeners.push(f), stderr: () => stderr,
    close: () => new Promise((r) => { proc.once('exit', r); send('Browser.close').catch(() => proc.kill()); }) };
}

// A page of the browser, phone-sized with touch.
async function openPage(browser, { noIndexedDB = false, touches = null } = {}) {
  const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
  const send = (m, p) => browser.send(m, p, sessionId);
  const page = { send, errors: [], logs: [] };
  browser.on((msg) => {
    if (msg.sessionId !== sessionId) return;
    if (msg.method === 'Runtime.consoleAPICalled') {
      const text = msg.params.args.map((a) => a.value !== undefined ? String(a.value) : a.description || '').join(' ');
      page.logs.push(`${msg.params.type}: ${text}`);
      if (msg.params.type === 'error' || msg.params.type === 'assert') page.errors.push(text);
    } else if (msg.method === 'Runtime.exceptionThrown') {
      const d = msg.params.exceptionDetails;
      page.errors.push((d.exception && d.exception.description) || d.text);
    } else if (msg.method === 'Log.entryAdded' && msg.params.entry.level === 'error') {
      // The browser's own complaints (a failed load, a refused call) count too; favicon misses do not.
      if (!/favicon/.test(msg.params.entry.url || '')) page.errors.push(msg.params.entry.text);
    }
  });
  await send('Runtime.enable');
  await send('Log.enable');
  await send('Page.enable');
  await send('Network.enable');
  await send('Emulation.setDeviceMetricsOverride', { width: W, height: H, deviceScaleFactor: DPR, mobile: true });
  await send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  // Touches handed to the canvas right before the game's frame n (a tap: down and up at once).
  if (touches)
    await send('Page.addScriptToEvaluateOnNewDocument', { source: `(() => {
      const plan = new Map(${JSON.stringify(touches.map(([n, [fx, fy]]) => [n, [fx * W, fy * H]]))});
      window.veggoBeforeFrame = (n) => {
        const at = plan.get(n);
        if (!at) return;
        const canvas = document.getElementById('canvas');
        const t = new Touch({ identifier: n, target: canvas, clientX: at[0], clientY: at[1], pageX: at[0], pageY: at[1],
          screenX: at[0], screenY: at[1], radiusX: 4, radiusY: 4, force: 1 });
        for (const type of ['touchstart', 'touchend'])
          canvas.dispatchEvent(new TouchEvent(type, { bubbles: true, cancelable: true, changedTouches: [t],
            touches: type === 'touchstart' ? [t] : [], targetTouches: type === 'touchstart' ? [t] : [] }));
      };
    })();` });
  if (noIndexedDB)
    await send('Page.addScriptToEvaluateOnNewDocument', {
      source: "Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: false });" });
  page.eval = async (expr) => {
    const r = await send('Runtime.evaluate', { expression: expr, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(`${expr}: ${r.exceptionDetails.text}`);
    return r.result.value;
  };
  page.waitFor = async (expr, ms, what) => {
    const end = Date.now() + ms;
    while (Date.now() < end) {
      try { if (await page.eval(expr)) return true; } catch (e) { /* not there yet */ }
      await sleep(50);
    }
    throw new Error(`timed out waiting for ${what || expr}`);
  };
  page.go = async (url) => {
    await send('Page.navigate', { url });
    await page.waitFor('window.veggoPage && veggoPage.firstFrameMs !== null', 30000, 'the first frame');
  };
  page.tap = async ([fx, fy]) => {
    const p = [{ x: fx * W, y: fy * H, id: 1, radiusX: 4, radiusY: 4, force: 1 }];
    await send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: p });
    await sleep(60);
    await send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  };
  // The run's trace so far (the page was opened with ?trace=1).
  page.trace = async () => {
    const text = await page.eval("Module._fflush(0), new TextDecoder().decode(FS.readFile('/veggo-trace.jsonl'))");
    return text.split('\n').filter((l) => l).map((l) => JSON.parse(l));
  };
  page.shot = async () => Buffer.from((await send('Page.captureScreenshot', { format: 'png' })).data, 'base64');
  return page;
}

// ---- enough of PNG to look at a screenshot: 8-bit RGB or RGBA, not interlaced
function decodePng(buf) {
  let pos = 8, w = 0, h = 0, ch = 0;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      w = data.readUInt32BE(0); h = data.readUInt32BE(4);
      if (data[8] !== 8 || data[12] !== 0 || (data[9] !== 2 && data[9] !== 6)) throw new Error('unexpected PNG kind');
      ch = data[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const px = Buffer.alloc(w * h * ch), stride = w * ch;
  for (let y = 0; y < h; y++) {
    const f = raw[y * (stride + 1)], row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= ch ? px[y * stride + x - ch] : 0, b = y > 0 ? px[(y - 1) * stride + x] : 0;
      const c = x >= ch && y > 0 ? px[(y - 1) * stride + x - ch] : 0;
      let v = row[x];
      if (f === 1) v += a;
      else if (f === 2) v += b;
      else if (f === 3) v += (a + b) >> 1;
      else if (f === 4) { const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c; }
      px[y * stride + x] = v & 255;
    }
  }
  return { w, h, ch, px };
}
// Distinct colours (to 5 bits a channel) inside a box given as fractions of the picture.
function colours(img, x0, y0, x1, y1) {
  const seen = new Set();
  for (let y = Math.floor(y0 * img.h); y < Math.floor(y1 * img.h); y += 2)
    for (let x = Math.floor(x0 * img.w); x < Math.floor(x1 * img.w); x += 2) {
      const i = (y * img.w + x) * img.ch;
      seen.add(((img.px[i] >> 3) << 10) | ((img.px[i + 1] >> 3) << 5) | (img.px[i + 2] >> 3));
    }
  return seen.size;
}

function stats(times) {
  const s = [...times].sort((a, b) => a - b);
  const q = (f) => s[Math.min(s.length - 1, Math.floor(f * s.length))];
  return { n: s.length, median: q(0.5), p95: q(0.95), max: s[s.length - 1] };
}
const ms = (v) => `${v.toFixed(1)} ms`;

async function main() {
  for (const f of ['index.html', 'veggo.js', 'veggo.wasm', 'veggo.data', 'sw.js'])
    if (!fs.existsSync(path.join(dir, f))) throw new Error(`${dir} has no ${f} (run scripts/web)`);
  const server = await serve();
  const base = `http://127.0.0.1:${server.address().port}/`;
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'veggo-page-'));
  const figures = {};
  let browser = chromium(path.join(tmp, 'profile-play'));
  try {
    // 0. a player's first level: the win, its coins, the interstitial, a draw, NEXT; kept
    let page = await openPage(browser, { touches: FIRST_LEVEL });
    await page.go(`${base}index.html?trace=1&frames=fixed&set=coin=100`);
    await page.waitFor(`veggoPage.loopFrames > ${FIRST_LEVEL[FIRST_LEVEL.length - 1][0] + 60}`, 240000, 'the first level played');
    let trace = await page.trace();
    const won = trace.find((l) => l.type === 'finish');
    check(won && won.currentLevel === 0 && won.frame === FIRST_LEVEL_WIN_FRAME,
      `touches on the stored schedule win level 0 on frame ${FIRST_LEVEL_WIN_FRAME} as natively (${won ? `level ${won.currentLevel}, frame ${won.frame}` : 'no win'})`);
    const coins = trace.filter((l) => l.type === 'setting' && l.key === 'coin').map((l) => l.value);
    check(coins.includes(120), `the win pays 20 coins (the wallet went ${coins.slice(0, 3).join(', ')} ... ${coins.slice(-2).join(', ')})`);
    const ad = (ev) => trace.some((l) => l.type === 'ad' && l.format === 'interstitial' && l.event === ev);
    check(ad('displayed') && ad('hidden'), 'a test interstitial is shown on the complete screen and its close button closes it');
    const last = (key) => trace.filter((l) => l.type === 'setting' && l.key === key).map((l) => l.value).pop();
    check(last('gachaCostIndex') === 1 && last('skinNum') > 0 && last('coin') === 70,
      `a draw on the skin panel costs 50 and gives a skin (price step ${last('gachaCostIndex')}, skin ${last('skinNum')}, coins ${last('coin')})`);
    const next = trace.filter((l) => l.type === 'level' && l.currentLevel === 1);
    check(next.length > 0, 'NEXT builds level 1');
    check(page.errors.length === 0, `no console error in the first level${page.errors.length ? ': ' + page.errors.slice(0, 3).join(' | ') : ''}`);
    await page.waitFor('Module.veggoSave && Module.veggoSave.writes > 0 && !Module.veggoSave.busy', 10000, 'the save reaching IndexedDB');
    await page.go(`${base}index.html?trace=1`);
    await sleep(800);
    trace = await page.trace();
    const back = trace.find((l) => l.type === 'level');
    const wallet = trace.find((l) => l.type === 'text' && /Title\/Wallet\/Coins$/.test(l.path));
    const skin = trace.find((l) => l.type === 'setting' && l.key === 'skinNum');
    check(back && back.currentLevel === 1 && wallet && wallet.text === '70' && skin && skin.value === last('skinNum'),
      `after a reload the page is on level 1 with 70 coins and the drawn skin on (level ${back && back.currentLevel}, coins ${wallet && wallet.text}, skin ${skin && skin.value})`);
    await browser.close();

    browser = chromium(path.join(tmp, 'profile'));
    // 1. the title, a kick
    page = await openPage(browser);
    await page.go(`${base}index.html?trace=1&set=coin=123`);
    figures.firstFrameMs = await page.eval('veggoPage.firstFrameMs');
    // Where the start-up's time goes: each file's arrival, the saves read, main, the first frame.
    figures.startup = await page.eval(`(() => {
      const out = [];
      for (const r of performance.getEntriesByType('resource'))
        if (/veggo[.](js|wasm|data)$/.test(r.name)) out.push([r.name.split('/').pop() + ' arrived', r.responseEnd]);
      for (const [k, v] of Object.entries(veggoPage.marks)) out.push([k, v]);
      out.push(['first frame drawn', veggoPage.firstFrameMs]);
      return out.sort((a, b) => a[1] - b[1]).map(([k, v]) => k + ' ' + v.toFixed(0));
    })()`);
    await sleep(1500);
    const title = await page.shot();
    if (shots) { fs.mkdirSync(shots, { recursive: true }); fs.writeFileSync(path.join(shots, 'title.png'), title); }
    const img = decodePng(title);
    check(img.w === W * DPR && img.h === H * DPR, `the canvas fills the page at the pixel ratio (${img.w}x${img.h})`);
    const all = colours(img, 0, 0, 1, 1), logo = colours(img, 0.2, 0.1, 0.8, 0.22);
    check(all > 200, `the title is a real picture (${all} colours)`);
    check(logo > 20, `the logo's area is drawn (${logo} colours)`);
    const canvasSize = await page.eval('[Module.canvas.width, Module.canvas.height]');
    check(canvasSize[0] === W * DPR && canvasSize[1] === H * DPR, `the canvas has device pixels (${canvasSize})`);

    // Turning the phone and another phone's size: the canvas takes the new size at its pixel
    // ratio and the game lays out again (a full picture, not a stretched or cut one).
    for (const [w, h, dpr, turn] of [[H, W, DPR, 'landscapePrimary'], [360, 740, 3, 'portraitPrimary'], [W, H, DPR, 'portraitPrimary']]) {
      await page.send('Emulation.setDeviceMetricsOverride', { width: w, height: h, deviceScaleFactor: dpr, mobile: true,
        screenOrientation: { type: turn, angle: turn.startsWith('landscape') ? 90 : 0 } });
      const want = [w * dpr, h * dpr];
      let size = null;
      try {
        await page.waitFor(`Module.canvas.width === ${want[0]} && Module.canvas.height === ${want[1]}`, 5000, 'the canvas size');
      } catch (e) { /* reported below */ }
      size = await page.eval('[Module.canvas.width, Module.canvas.height]');
      await sleep(500);
      const shot = decodePng(await page.shot());
      if (shots) fs.writeFileSync(path.join(shots, `resize-${w}x${h}.png`), await page.shot());
      const n = colours(shot, 0, 0, 1, 1), right = colours(shot, 0.75, 0.2, 1, 0.8), bottom = colours(shot, 0.2, 0.85, 0.8, 1);
      check(size[0] === want[0] && size[1] === want[1] && n > 200 && right > 10 && bottom > 10,
        `${w}x${h} at x${dpr} (${turn}): canvas ${size.join('x')}, a full picture (${n} colours, right edge ${right}, bottom ${bottom})`);
    }

    const scrolled = await page.eval('(window.scrollTo(0, 500), window.scrollY)');
    check(scrolled === 0, 'the page does not scroll');

    await page.eval('veggoPage.frameTimes.length = 0, veggoPage.workTimes.length = 0');
    await page.tap(START);
    await sleep(1200);
    await page.tap(KICK);
    await sleep(1500);
    const level = stats(await page.eval('veggoPage.frameTimes'));
    figures.levelFrames = level;
    figures.levelWork = stats(await page.eval('veggoPage.workTimes'));
    trace = await page.trace();
    const scenes = trace.filter((l) => l.type === 'scene').map((l) => l.name);
    check(scenes.includes('Main'), `START leads into the level (scenes: ${scenes.join(', ')})`);
    const air = trace.filter((l) => l.type === 'step' && l.isInAir);
    check(air.length > 0, `the kick lifts the character off the ground (${air.length} steps in the air)`);
    if (shots) fs.writeFileSync(path.join(shots, 'kick.png'), await page.shot());
    check(trace.some((l) => l.type === 'setting' && l.key === 'coin' && l.value === 123), 'the test value was written');
    await page.waitFor('Module.veggoSave && Module.veggoSave.writes > 0 && !Module.veggoSave.busy', 10000, 'the save reaching IndexedDB');

    // The longest frame when a panel opens: back to the title by reloading is slow, so the skin
    // panel from the title of a fresh load.
    check(page.errors.length === 0, `no console error${page.errors.length ? ': ' + page.errors.slice(0, 3).join(' | ') : ''}`);

    // 2. the save after a reload; the skin panel; offline
    await page.go(`${base}index.html?trace=1`);
    await sleep(800);
    trace = await page.trace();
    const coin = trace.filter((l) => l.type === 'setting' && l.key === 'coin').map((l) => l.value);
    const kept = await page.eval('Module.veggoStorageKept');
    check(kept === true, 'IndexedDB holds the save folder');
    check(coin.length > 0 && coin[0] === 123, `the save survives a reload (coin read back: ${coin[0]})`);
    await page.eval('veggoPage.frameTimes.length = 0, veggoPage.workTimes.length = 0');
    await page.tap(SKINS);
    await sleep(1200);
    figures.panelFrames = stats(await page.eval('veggoPage.frameTimes'));
    figures.panelWork = stats(await page.eval('veggoPage.workTimes'));
    if (shots) fs.writeFileSync(path.join(shots, 'skins.png'), await page.shot());
    // The panel takes the banner's place: the ad line says so.
    const panel = (await page.trace()).filter((l) => l.type === 'ad' && l.call === 'hide-banner');
    check(panel.length > 0, 'a tap on SKINS opens the skin panel');

    await page.waitFor('navigator.serviceWorker.controller !== null || navigator.serviceWorker.ready.then(() => true)', 10000,
      'the service worker');
    await page.eval("caches.keys().then((k) => k.length)").then((n) => check(n > 0, 'the service worker keeps the files'));
    await page.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    server.close();
    await page.go(`${base}index.html`);
    check(true, 'the page starts offline');
    await page.send('Network.emulateNetworkConditions', { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    check(page.errors.filter((e) => !/net::ERR_INTERNET_DISCONNECTED|Failed to fetch|Failed to load resource/.test(e)).length === 0,
      `no console error after the reloads${page.errors.length ? ': ' + page.errors.slice(0, 3).join(' | ') : ''}`);
    await browser.close();

    // 3. no IndexedDB at all
    const server2 = await serve();
    const base2 = `http://127.0.0.1:${server2.address().port}/`;
    browser = chromium(path.join(tmp, 'profile-2'));
    page = await openPage(browser, { noIndexedDB: true });
    await page.go(`${base2}index.html?trace=1`);
    await sleep(1200);
    if (shots) fs.writeFileSync(path.join(shots, 'no-storage.png'), await page.shot());
    trace = await page.trace();
    const notice = trace.filter((l) => l.type === 'log' && /progress will not be kept/.test(l.text || ''));
    check(notice.length > 0, 'without IndexedDB the store says progress is not kept');
    const noticeShown = decodePng(await page.shot());
    check(colours(noticeShown, 0, 0, 1, 1) > 200, 'without IndexedDB the title is drawn, not a black page');
    await page.tap(START);
    await sleep(1000);
    await page.tap(KICK);
    await sleep(1200);
    trace = await page.trace();
    check(trace.some((l) => l.type === 'step' && l.isInAir), 'without IndexedDB the game still plays');
    check(page.errors.length === 0, `no console error without IndexedDB${page.errors.length ? ': ' + page.errors.slice(0, 3).join(' | ') : ''}`);
    server2.close();
  } finally {
    await browser.close().catch(() => {});
    fs.rmSync(tmp, { recursive: true, force: true });
  }
  console.log(`figures: start to first frame ${ms(figures.firstFrameMs)}`);
  if (figures.startup) console.log(`figures: start-up (ms from navigation): ${figures.startup.join(', ')}`);
  for (const [name, f] of [['in a level', figures.levelWork], ['skin panel opening', figures.panelWork]])
    if (f) console.log(`figures: the game's own time per frame ${name}: median ${ms(f.median)}, 95% ${ms(f.p95)}, longest ${ms(f.max)} (${f.n} frames)`);
  if (figures.levelFrames)
    console.log(`figures: frames in a level: median ${ms(figures.levelFrames.median)}, 95% ${ms(figures.levelFrames.p95)}, longest ${ms(figures.levelFrames.max)} (${figures.levelFrames.n} frames)`);
  if (figures.panelFrames)
    console.log(`figures: skin panel opening: longest frame ${ms(figures.panelFrames.max)}, median ${ms(figures.panelFrames.median)}`);
  if (failures.length) {
    console.log(`page_check: ${failures.length} check(s) failed`);
    process.exit(1);
  }
  console.log('page_check: all checks passed');
  process.exit(0);
}

main().catch((e) => {
  console.log(`FAIL ${e.stack || e}`);
  process.exit(1);
});
