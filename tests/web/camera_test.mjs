// The page's camera in headless chromium, whose fake camera plays a clip the
// native synthetic camera writes: the camera starts, the printed page held
// in the clip is found, and the run's trace begins with the records the
// native run of the same clip has (what the page does when the page is
// found: its objects shown, its cue played), the page's corners within two
// pixels of the native ones. Then the app itself (play.html) on the same
// camera, as a phone held upright and then turned: where the page lies in
// the picture its content is drawn, away from it the camera's picture shows
// as the renderer covers the screen with it (not stretched), and a camera
// picture turned with the phone keeps its shape.
//
//   node camera_test.mjs SITE_DIR NATIVE_ARBOOK CONTENT_DIR WORK_DIR
//
// Prints the time from opening the page to the first camera picture drawn
// and the frames' main-thread time.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { openBrowser } from './browser_run.mjs';
import { serve } from '../../apps/web/serve.mjs';

const [site, native, content, work] = process.argv.slice(2);
if (!work) {
  console.error('camera_test.mjs: usage: node camera_test.mjs SITE_DIR NATIVE_ARBOOK CONTENT_DIR WORK_DIR');
  process.exit(2);
}
mkdirSync(work, { recursive: true });
const scene = 'Fruits', page = 'Apple';
const clip = join(work, 'camera.y4m');
const nativeTrace = join(work, 'camera-native.jsonl');
const run = args => execFileSync(native, ['run', '--content', content, '--scene', scene, '--quiet', ...args]);
// A short clip (chromium plays it again and again): the page held still,
// at the top of the picture and right of its middle, so that content drawn in the middle of
// the screen would not pass for content on the page.
const motion = join(work, 'held.motion');
writeFileSync(motion, `show ${page} 8 coverage=0.15 x=0.2 y=-1 noise=2\n`);
run(['--synthetic', motion, '--frames', '8', '--write-y4m', clip]);
run(['--video', clip, '--trace', nativeTrace]);

const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };
// The same, saying what it saw either way.
const report = (ok, what) => {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (!ok) failures.push(what);
};
const records = text => text.trim() ? text.trim().split('\n').map(l => JSON.parse(l)) : [];
// What the app did, without when it did it.
const behaviour = rs => rs.filter(r => r.type !== 'camera-page')
                          .map(({ frame, time, ...rest }) => JSON.stringify(rest));
const found = rs => rs.find(r => r.type === 'camera-page' && r.state === 'found');

const server = await serve(site, 0);
const browser = await openBrowser([`--use-file-for-fake-video-capture=${clip}`]);
try {
  const tab = await browser.newPage();
  tab.on('pageerror', e => failures.push(`page error: ${e.message}`));
  await tab.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  await tab.waitForFunction(() => typeof window.arbookRun === 'function');
  const size = await tab.evaluate(() => window.arbookOpenCamera());
  check(size.width === 640 && size.height === 480, `the camera gives ${size.width}x${size.height}, not 640x480`);
  const r = await tab.evaluate(s => {
    const times = [];
    return window.arbookReady.then(M => {
      M.onFrameTime = ms => times.push(ms);
      return window.arbookRun(['run', '--content', '/content', '--scene', s, '--camera', '0', '--fov', '60', '--frames', '45', '--detection',
                               'background', '--quiet', '--trace', '/tmp/trace.jsonl'])
        .then(r => ({ ...r, times, firstDrawn: arbookCamera.firstDrawnAt, grabbed: arbookCamera.grabbed }));
    });
  }, scene);
  check(r.status === 0, `the run's status is ${r.status}: ${r.err}`);
  check(r.grabbed >= 45, `${r.grabbed} camera pictures read in 45 frames`);
  const web = records(r.trace ?? '');
  const want = records(readFileSync(nativeTrace, 'utf8'));
  const [w, n] = [found(web), found(want)];
  check(w && w.page === page, `the page's run finds no page '${page}'`);
  if (w && n) {
    const off = Math.max(...w.corners.flatMap((c, i) => c.map((v, j) => Math.abs(v - n.corners[i][j]))));
    check(off <= 2, `the page's corners are ${off.toFixed(2)} pixels from the native run's`);
  }
  // A live camera says what it gives and warns of its guessed lens; the
  // native run of a clip does neither.
  const said = web.filter(r => r.type === 'log' && r.message.startsWith('camera 0: ')).map(r => r.message);
  check(said.some(m => m.includes('guessed lens (60 degrees')), 'the page\'s run does not warn of its guessed lens');
  check(said.includes('camera 0: pictures of 640x480'), 'the page\'s run does not say its pictures are 640x480');
  web.splice(0, web.length, ...web.filter(r => !(r.type === 'log' && r.message.startsWith('camera 0: '))));
  // The clip ends the native run after a few frames; the page's goes on.
  const [bw, bn] = [behaviour(web).slice(0, behaviour(want).length), behaviour(want)];
  check(JSON.stringify(bw) === JSON.stringify(bn),
        `the page's records differ from the native run's:\n  page:   ${bw.join('\n          ')}\n  native: ${bn.join('\n          ')}`);
  const sorted = [...r.times].sort((a, b) => a - b);
  const at = q => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? NaN;
  console.log(`first camera picture drawn ${r.firstDrawn?.toFixed(0)} ms after the page opened; ` +
              `frame on the main thread: median ${at(0.5).toFixed(2)} ms, 90th ${at(0.9).toFixed(2)} ms ` +
              `over ${sorted.length} frames`);
  await tab.close();
  if (n) await appOnTheCamera(n.corners);
} catch (e) {
  failures.push(e.message);
} finally {
  await browser.close();
  server.close();
}

// play.html on the fake camera, as a phone upright (540x960) and turned
// (960x540). `corners` are the page's in the camera's picture (the native
// run's).
async function appOnTheCamera(corners) {
  const app = await browser.newPage();
  app.on('pageerror', e => failures.push(`play.html: page error: ${e.message}`));
  const phone = { width: 540, height: 960, deviceScaleFactor: 1, hasTouch: true, isMobile: true };
  await app.setViewport(phone);
  const found = new Promise(ok => app.on('console', m => { if (m.text().includes(`page '${page}' found`)) ok(); }));
  await app.goto(`http://127.0.0.1:${server.address().port}/play.html?scene=${scene}`);
  const frameAtLeast = (n, width) => app.waitForFunction((n, w) => {
    const s = window.arbookPlay?.state?.();
    return s && s.running && s.frame >= n && s.width === w ? s.frame : false;
  }, { timeout: 20000, polling: 50 }, n, width).then(h => h.jsonValue());
  await Promise.race([found, new Promise((_, no) => setTimeout(() => no(new Error('play.html: the page is not found within 20 s')), 20000))]);
  // The content's sparkle and growth are over by then.
  await frameAtLeast((await frameAtLeast(0, 540)) + 15, 540);
  await lookAtScreen(app, corners, 'upright', [[20, 560, 520, 940]]);

  await app.setViewport({ ...phone, width: 960, height: 540, isLandscape: true });
  await frameAtLeast((await frameAtLeast(0, 960)) + 10, 960);
  await lookAtScreen(app, corners, 'turned', [[20, 120, 330, 520], [760, 120, 940, 520], [330, 360, 760, 520]]);

  // A phone's camera turns its pictures with the phone (640x480 becomes
  // 480x640): the video is swapped for the fake camera's turned a quarter,
  // and the picture the program reads keeps the video's shape, its middle
  // scaled to cover the picture as it was opened.
  const shape = await app.evaluate(async () => {
    const cam = window.arbookCamera, from = cam.video;
    const turned = document.createElement('canvas');
    [turned.width, turned.height] = [from.videoHeight, from.videoWidth];
    const g = turned.getContext('2d');
    const spin = () => {
      g.setTransform(0, 1, -1, 0, turned.width, 0);
      g.drawImage(from, 0, 0);
      window.turnedId = requestAnimationFrame(spin);
    };
    spin();
    const video = document.createElement('video');
    video.muted = true;
    video.srcObject = turned.captureStream();
    await video.play();
    cam.video = video;
    window.turned = turned;
    const grabbed = cam.grabbed;
    while (cam.grabbed < grabbed + 5) await new Promise(ok => requestAnimationFrame(ok));
    cancelAnimationFrame(window.turnedId);
    await new Promise(ok => setTimeout(ok, 100));
    // The picture against the turned video, mapped as cover and as a stretch.
    const [pw, ph] = [cam.canvas.width, cam.canvas.height];
    const picture = cam.ctx.getImageData(0, 0, pw, ph).data;
    const source = g.getImageData(0, 0, turned.width, turned.height).data;
    const scale = Math.max(pw / turned.width, ph / turned.height);
    const differ = (map) => {
      let off = 0, all = 0;
      for (let y = 4; y < ph; y += 8)
        for (let x = 4; x < pw; x += 8) {
          const [sx, sy] = map(x, y).map(Math.floor);
          const a = 4 * (y * pw + x), b = 4 * (sy * turned.width + sx);
          const d = Math.max(...[0, 1, 2].map(c => Math.abs(picture[a + c] - source[b + c])));
          off += d > 40;
          ++all;
        }
      return off / all;
    };
    return {
      size: [pw, ph],
      video: [turned.width, turned.height],
      covered: differ((x, y) => [(x - (pw - turned.width * scale) / 2) / scale, (y - (ph - turned.height * scale) / 2) / scale]),
      stretched: differ((x, y) => [x * turned.width / pw, y * turned.height / ph]),
    };
  });
  report(shape.covered < 0.1 && shape.stretched > 0.3,
        `a turned camera's ${shape.video.join('x')} pictures read as ${shape.size.join('x')}: ` +
        `${(100 * shape.covered).toFixed(0)} % of it off the video covering it, ` +
        `${(100 * shape.stretched).toFixed(0)} % off the video stretched`);
}

// A screenshot of the app against the camera's last picture (the one the
// program read), the picture covering the canvas as the renderer draws it:
// inside the page's corners much differs (its content is drawn there);
// inside each of the rectangles `away` (CSS pixels, away from the page and
// the buttons) it is the camera's picture, and would not be if the picture
// were stretched over the canvas.
async function lookAtScreen(app, corners, how, away) {
  const shot = await app.screenshot({ encoding: 'base64' });
  const r = await app.evaluate(async (png, corners, away) => {
    const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
    const c = new OffscreenCanvas(image.width, image.height).getContext('2d');
    c.drawImage(image, 0, 0);
    const screen = c.getImageData(0, 0, image.width, image.height).data;
    const cam = window.arbookCamera;
    const [pw, ph] = [cam.canvas.width, cam.canvas.height];
    const picture = cam.ctx.getImageData(0, 0, pw, ph).data;
    const [w, h] = [image.width, image.height];
    const scale = Math.max(w / pw, h / ph), ox = (w - pw * scale) / 2, oy = (h - ph * scale) / 2;
    const cover = (x, y) => [(x - ox) / scale, (y - oy) / scale];
    const stretch = (x, y) => [x * pw / w, y * ph / h];
    const off = (x, y, map) => {
      const [px, py] = map(x, y).map(Math.floor);
      if (px < 0 || py < 0 || px >= pw || py >= ph) return null;
      const a = 4 * (y * w + x), b = 4 * (py * pw + px);
      return Math.max(...[0, 1, 2].map(k => Math.abs(screen[a + k] - picture[b + k]))) > 30;
    };
    const share = (points, map) => {
      const seen = points.map(([x, y]) => off(x, y, map)).filter(v => v !== null);
      return seen.length ? seen.filter(Boolean).length / seen.length : NaN;
    };
    // Points over the page, between its corners (mapped onto the canvas).
    const onPage = [];
    const q = corners.map(([x, y]) => [x * scale + ox, y * scale + oy]);
    for (let v = 0.1; v < 0.91; v += 0.04)
      for (let u = 0.1; u < 0.91; u += 0.04) {
        const top = [q[0][0] + u * (q[1][0] - q[0][0]), q[0][1] + u * (q[1][1] - q[0][1])];
        const bottom = [q[3][0] + u * (q[2][0] - q[3][0]), q[3][1] + u * (q[2][1] - q[3][1])];
        const [x, y] = [Math.round(top[0] + v * (bottom[0] - top[0])), Math.round(top[1] + v * (bottom[1] - top[1]))];
        if (x >= 0 && y >= 0 && x < w && y < h) onPage.push([x, y]);
      }
    const elsewhere = [];
    for (const [x0, y0, x1, y1] of away)
      for (let y = y0; y < y1; y += 6)
        for (let x = x0; x < x1; x += 6) elsewhere.push([x, y]);
    return { onPage: share(onPage, cover), elsewhere: share(elsewhere, cover), stretched: share(elsewhere, stretch),
             points: onPage.length };
  }, shot, corners, away);
  const pc = v => `${(100 * v).toFixed(0)} %`;
  report(r.points > 100 && r.onPage > 0.15,
        `${how}, the page's content is drawn where the page lies (${pc(r.onPage)} of ${r.points} points there off the camera's picture)`);
  report(r.elsewhere < 0.05 && r.stretched > 0.1,
        `${how}, away from the page the camera's picture covers the screen unstretched ` +
        `(${pc(r.elsewhere)} off it covering, ${pc(r.stretched)} off it stretched)`);
}

for (const f of failures) console.error(`camera_test: ${f}`);
process.exit(failures.length ? 1 : 0);
