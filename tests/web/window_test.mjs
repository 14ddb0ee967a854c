// The app in a page, in headless chromium as on a phone (540x960 CSS
// pixels at a pixel ratio of 2, touch): play.html opens the start scene
// on a canvas drawn at the device's pixels, the button the layout names is
// drawn where it says, sound waits for the first tap and runs after it, the
// tap presses the button (the scene changes), a scene opened at once from
// the menus waits for its content to arrive instead of failing on it, two
// fingers are two touches in the engine, and turning the phone turns the
// canvas.
//
//   node window_test.mjs SITE_DIR
import { serve } from '../../apps/web/serve.mjs';
import { openBrowser } from './browser_run.mjs';

const site = process.argv[2];
if (!site) {
  console.error('window_test.mjs: usage: node window_test.mjs SITE_DIR');
  process.exit(2);
}
const failures = [];
const check = (ok, what) => {
  console.log(`${ok ? 'ok' : 'FAILED'}: ${what}`);
  if (!ok) failures.push(what);
};

const server = await serve(site, 0);
// Sound as a phone has it: only after a gesture (the last switch counts).
const browser = await openBrowser(['--autoplay-policy=document-user-activation-required']);
try {
  const page = await browser.newPage();
  page.on('pageerror', e => failures.push(`page error: ${e.message}`));
  const phone = { width: 540, height: 960, deviceScaleFactor: 2, hasTouch: true, isMobile: true };
  await page.setViewport(phone);
  // The intro's titles take eight seconds of game time before the Start
  // button shows: fixed steps of a tenth of a second get there sooner.
  await page.goto(`http://127.0.0.1:${server.address().port}/play.html?camera=synthetic&arg=--fps&arg=10`);
  // puppeteer's own evaluations count as the user's gestures, which would
  // let sound start before any tap: the page is read through the protocol
  // instead, as no gesture.
  const cdp = await page.createCDPSession();
  const inPage = async (fn, ...args) => {
    const r = await cdp.send('Runtime.evaluate', {
      expression: `(${fn.toString()})(...${JSON.stringify(args)})`, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(`in the page: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
    return r.result.value;
  };
  const state = () => inPage(() => window.arbookPlay?.state?.() ?? null);
  const until = async (what, test, seconds = 20) => {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const s = await state();
      if (s && test(s)) return s;
      const ended = await inPage(() => window.arbookPlay.ended);
      if (ended !== null || Date.now() > end) {
        const errors = await inPage(() => window.arbookPlay.errors.join('\n'));
        throw new Error(`${what}: not within ${seconds} s (play ended: ${ended}; state ${JSON.stringify(s)})\n${errors}`);
      }
      await new Promise(r => setTimeout(r, 50));
    }
  };

  let s = await until('the start scene runs past its titles', s => s.running && s.frame >= 100 && s.buttons.length > 0);
  check(s.scene === 'Intro', `the start scene is the catalogue's (${s.scene})`);
  check(s.width === 1080 && s.height === 1920, `the canvas is drawn at the device's pixels (${s.width}x${s.height})`);

  // The colour of a canvas pixel, from a screenshot (CSS pixels to device
  // pixels as the page scales them).
  const shot = await page.screenshot({ encoding: 'base64' });
  const button = s.buttons.find(b => b.path === 'Intro/StartScreen/Start');
  check(!!button, `the start button is laid out (${s.buttons.map(b => b.path).join(', ')})`);
  const [face, beside] = await inPage(async (png, b) => {
    const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
    const c = new OffscreenCanvas(image.width, image.height).getContext('2d');
    c.drawImage(image, 0, 0);
    const at = (x, y) => Array.from(c.getImageData(Math.round(x), Math.round(y), 1, 1).data.slice(0, 3));
    // Inside the face, left of the caption; and a button's height above it.
    return [at(b.x + 0.06 * b.width, b.y + 0.5 * b.height), at(b.x + 0.06 * b.width, b.y - b.height)];
  }, shot, button);
  const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 12);
  check(near(face, [58, 120, 216]), `the start button's face is drawn where the layout puts it (${face})`);
  check(!near(beside, [58, 120, 216]), `above the button is not its face (${beside})`);

  const before = await inPage(() => window.arbookAudio.states());
  check(before.length > 0 && before.every(x => x === 'suspended'), `sound waits for a gesture (${before})`);
  const tap = b => page.touchscreen.tap((b.x + b.width / 2) / 2, (b.y + b.height / 2) / 2);
  await tap(button);
  s = await until('the tap on Start opens the next scene', s => s.scene !== 'Intro', 10);
  check(true, `the tap pressed Start: scene ${s.scene}`);
  const running = x => x.length > 0 && x.every(c => c === 'running');
  let after = await inPage(() => window.arbookAudio.states());
  for (const end = Date.now() + 5000; !running(after) && Date.now() < end;) {
    await new Promise(r => setTimeout(r, 50));
    after = await inPage(() => window.arbookAudio.states());
  }
  check(running(after), `sound runs after the tap (${after})`);

  // The menus' demo opens its scene at once, without a loading screen: the
  // switch waits for the packs it needs (only the shell's are there) and
  // the page shows them arriving.
  const press = async (suffix, scene) => {
    const b = (await state()).buttons.find(b => b.path.endsWith(suffix));
    if (!b) throw new Error(`no button ${suffix} in ${JSON.stringify((await state()).buttons.map(b => b.path))}`);
    await tap(b);
    return until(`the tap on ${suffix} opens ${scene}`, s => s.scene === scene, 20);
  };
  await press('MainHome/Read', 'Selection Scene');
  const needed = await inPage(() => arbookPacks.forScene('AllinOne'));
  check(!(await inPage(n => n.every(p => arbookPacks.loaded.has(p)), needed)),
        `the demo's packs are not there before it opens (${needed})`);
  await inPage(() => {
    const status = document.getElementById('status');
    window.statusSeen = [];
    new MutationObserver(() => window.statusSeen.push(status.textContent)).observe(status, { childList: true });
  });
  await press('QuickLook/Animals', 'AllinOne');
  check(await inPage(n => n.every(p => arbookPacks.loaded.has(p)), needed), `the demo opens with its packs (${needed})`);
  const shown = await inPage(() => window.statusSeen.filter(t => t.includes('%')));
  check(shown.length > 0, `the page shows the packs arriving (${shown.slice(0, 3).join(', ')})`);
  const errors = await inPage(() => window.arbookPlay.errors.filter(e => !e.includes('GL Driver')));
  check(errors.length === 0, `no scene load failed (${errors.join('; ')})`);

  // Two fingers: both reach the engine as touches of their own, and go when
  // lifted (the input a pinch reads).
  const finger = (id, x, y) => ({ id, x, y, radiusX: 2, radiusY: 2, force: 1 });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [finger(0, 120, 300), finger(1, 420, 700)] });
  s = await until('two fingers reach the engine', s => s.touches.length === 2, 5);
  check(new Set(s.touches.map(t => t.id)).size === 2, `two fingers are two touches (${JSON.stringify(s.touches)})`);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [finger(0, 100, 260), finger(1, 440, 740)] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  s = await until('the lifted fingers leave the engine', s => s.touches.length === 0, 5);
  check(true, 'lifted, the fingers are gone');

  await page.setViewport({ ...phone, width: 960, height: 540, isLandscape: true });
  s = await until('the canvas turns to landscape', s => s.width === 1920 && s.height === 1080, 10);
  check(true, `turned, the canvas is ${s.width}x${s.height}`);
  // Figures, not checked: when the first frame was drawn after the page
  // opened, and a frame's own time in the page.
  console.log(`first frame drawn ${Math.round(s.firstDrawnMs)} ms after the page opened; a frame takes ${s.frameMs.toFixed(2)} ms`);
} catch (e) {
  failures.push(e.message);
} finally {
  await browser.close();
  server.close();
}
if (failures.length) {
  console.error(failures.join('\n'));
  process.exit(1);
}
