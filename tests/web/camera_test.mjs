// The page's camera in headless chromium, whose fake camera plays a clip the
// native synthetic camera writes: the camera starts, the printed page held
// in the clip is found, and the run's trace begins with the records the
// native run of the same clip has (what the page does when the page is
// found: its objects shown, its cue played), the page's corners within two
// pixels of the native ones.
//
//   node camera_test.mjs SITE_DIR NATIVE_ARBOOK CONTENT_DIR WORK_DIR
//
// Prints the time from opening the page to the first camera picture drawn
// and the frames' main-thread time.
import { execFileSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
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
// A short clip (chromium plays it again and again): the page held still.
run(['--synthetic', `hold:${page}`, '--frames', '8', '--write-y4m', clip]);
run(['--video', clip, '--trace', nativeTrace]);

const failures = [];
const check = (ok, what) => { if (!ok) failures.push(what); };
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
} finally {
  await browser.close();
  server.close();
}
for (const f of failures) console.error(`camera_test: ${f}`);
process.exit(failures.length ? 1 : 0);
